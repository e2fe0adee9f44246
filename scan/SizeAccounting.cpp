#include "scan/SizeAccounting.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "scan/Progress.h"

namespace {

bool StatSize(const std::string& name, unsigned long& size) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  size = static_cast<unsigned long>(st.st_size);
  return true;
}

// A stat costs a few microseconds, mostly the system call itself: one
// thread alone keeps up with the report only just, and the calls of two
// threads do not hold each other up.
constexpr std::size_t kThreads = 2;
// How many names a thread takes from the queue at once: enough to make the
// lock cheap, few enough that a waiting parser goes on soon.
constexpr std::size_t kTakeAtOnce = 64;

}  // namespace

SizeAccounting::SizeAccounting(SizeProbe probe, DoneBytes& done)
    : probe_(probe ? probe : StatSize), bytes_(done) {}

void SizeAccounting::Queue(std::string name) {
  batch_.push_back({std::move(name), bytes_.Run()});
  if (batch_.size() >= kSizeBatch) HandOff();
}

void SizeAccounting::HandOff() {
  if (batch_.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!EnsureThreads()) {
    lock.unlock();
    AccountHere();
    return;
  }
  if (waiting_ + batch_.size() > kSizeQueueCapacity) {
    parserWaits_ = true;
    space_.wait(lock, [&] { return waiting_ + batch_.size() <= kSizeQueueCapacity; });
    parserWaits_ = false;
  }
  for (Named& named : batch_) queue_.push_back(std::move(named));
  waiting_ += batch_.size();
  batch_.clear();
  if (idle_ > 0) wake_.notify_all();
}

bool SizeAccounting::Settle(std::chrono::microseconds timeout) {
  HandOff();
  std::unique_lock<std::mutex> lock(mutex_);
  settling_ = true;
  const bool settled = settled_.wait_for(lock, timeout, [&] { return waiting_ == 0; });
  settling_ = false;
  return settled;
}

std::size_t SizeAccounting::Waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

void SizeAccounting::Stop() {
  batch_.clear();
  if (!threads_.empty() && getpid() != owner_) {
    // A forked copy that exits normally: the threads are the parent's and
    // do not run here, so there is nobody to join, and the lock may have
    // been held by one of them at the fork.
    for (std::thread& thread : threads_) thread.detach();
    threads_.clear();
    return;
  }
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (threads_.empty()) return;
    stop_.store(true);
    wake_.notify_all();
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) thread.join();
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
  waiting_ = 0;
  stop_.store(false);
  space_.notify_all();
  settled_.notify_all();
}

// Called with the lock held. True when at least one thread runs.
bool SizeAccounting::EnsureThreads() {
  if (threads_.empty()) owner_ = getpid();
  while (threads_.size() < kThreads) {
    try {
      threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  return !threads_.empty();
}

void SizeAccounting::Account(const Named& named) {
  // A name of a run that has ended costs no system call.
  if (named.run != bytes_.Run()) return;
  unsigned long size = 0;
  if (probe_(named.name, size)) bytes_.AddOfRun(size, named.run);
}

// Without a thread the parser accounts its names itself.
void SizeAccounting::AccountHere() {
  for (const Named& named : batch_) Account(named);
  batch_.clear();
}

// Called with the lock held, after `count` names were accounted.
void SizeAccounting::Accounted(std::size_t count) {
  waiting_ -= count;
  if (parserWaits_) space_.notify_one();
  if (waiting_ == 0 && settling_) settled_.notify_all();
}

void SizeAccounting::Run() {
  std::vector<Named> work;
  work.reserve(kTakeAtOnce);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_.load()) {
    if (queue_.empty()) {
      ++idle_;
      wake_.wait(lock, [&] { return !queue_.empty() || stop_.load(); });
      --idle_;
      continue;
    }
    while (!queue_.empty() && work.size() < kTakeAtOnce) {
      work.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    lock.unlock();
    for (const Named& named : work) {
      if (stop_.load(std::memory_order_relaxed)) break;
      Account(named);
    }
    lock.lock();
    if (stop_.load()) break;
    Accounted(work.size());
    work.clear();
  }
}

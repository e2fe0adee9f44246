#include "scan/SizeAccounting.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "report/ReportLine.h"
#include "scan/Progress.h"
#include "targets/RealPath.h"

namespace {

bool StatSize(const std::string& name, unsigned long& size) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  size = static_cast<unsigned long>(st.st_size);
  return true;
}

// A stat costs a few microseconds, mostly the system call itself: one
// thread alone keeps up with the report only just, and the calls of two
// threads do not hold each other up. A thread takes a batch at a time.
constexpr std::size_t kThreads = 2;

}  // namespace

bool ReportedObjectSize(const std::string& name, unsigned long& size) {
  // Nearly every name is asked about once: a buffer per thread spares an
  // allocation per name.
  thread_local std::string trimmed;
  trimmed.assign(name);
  TrimTrailingNonGraphic(trimmed);
  if (StatSize(trimmed, size)) return true;
  // The system resolves links and ".." as the canonical name does, so a
  // name it does not find is not found by its canonical name either, with
  // one exception: a name too long for the system whose canonical name,
  // without its "." and "..", is short enough.
  if (errno != ENAMETOOLONG) return false;
  std::string canonical = RealPath(name);
  TrimTrailingNonGraphic(canonical);
  return StatSize(canonical, size);
}

SizeAccounting::SizeAccounting(SizeProbe probe, DoneBytes& done)
    : probe_(probe ? probe : StatSize), bytes_(done) {}

void SizeAccounting::Queue(std::string_view prefix, std::string_view name) {
  const unsigned run = bytes_.Run();
  // A batch holds one run's names.
  if (batch_.size() > 0 && batch_.run != run) HandOff();
  batch_.run = run;
  batch_.text.append(prefix).append(name);
  batch_.ends.push_back(batch_.text.size());
  if (batch_.size() >= kSizeBatch) HandOff();
}

void SizeAccounting::HandOff() {
  if (batch_.size() == 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!EnsureThreads()) {
    lock.unlock();
    AccountHere();
    return;
  }
  const std::size_t count = batch_.size();
  if (waiting_ + count > kSizeQueueCapacity) {
    parserWaits_ = true;
    space_.wait(lock, [&] { return waiting_ + count <= kSizeQueueCapacity; });
    parserWaits_ = false;
  }
  queue_.push_back(std::move(batch_));
  waiting_ += count;
  batch_ = Batch();
  batch_.text.reserve(queue_.back().text.capacity());
  batch_.ends.reserve(kSizeBatch);
  if (idle_ > 0) wake_.notify_one();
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
  batch_ = Batch();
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

void SizeAccounting::Account(const Batch& batch, std::string& name, const SizeWalk* walk) {
  const WalkSizes* known =
      walk && walk->SizesKnown.load(std::memory_order_acquire) ? &walk->sizes : nullptr;
  WalkSizes::Hint hint;
  unsigned long long sum = 0;
  std::size_t from = 0;
  for (const std::size_t end : batch.ends) {
    // A name of a run that has ended costs no system call.
    if (stop_.load(std::memory_order_relaxed) || batch.run != bytes_.Run()) break;
    const std::string_view named = std::string_view(batch.text).substr(from, end - from);
    from = end;
    // The probe asks the system about the name without the blanks that part
    // it from its verdict; the walk knows the same names.
    unsigned long long found = 0;
    if (known && known->Find(WithoutTrailingNonGraphic(named), hint, found)) {
      sum += found;
      continue;
    }
    name.assign(named);
    unsigned long size = 0;
    if (probe_(name, size)) sum += size;
  }
  // The bar moves a batch at a time, a fraction of a millisecond's worth of
  // names; the sum reaches only the run it was found for.
  if (sum) bytes_.AddOfRun(static_cast<unsigned long>(sum), batch.run);
}

// Without a thread the parser accounts its names itself.
void SizeAccounting::AccountHere() {
  std::string name;
  std::shared_ptr<const SizeWalk> walk;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    walk = walk_;
  }
  Account(batch_, name, walk.get());
  batch_ = Batch();
}

void SizeAccounting::Follow(std::shared_ptr<const SizeWalk> walk) {
  std::lock_guard<std::mutex> lock(mutex_);
  walk_ = std::move(walk);
}

// Called with the lock held, after `count` names were accounted.
void SizeAccounting::Accounted(std::size_t count) {
  waiting_ -= count;
  if (parserWaits_) space_.notify_one();
  if (waiting_ == 0 && settling_) settled_.notify_all();
}

void SizeAccounting::Run() {
  std::string name;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_.load()) {
    if (queue_.empty()) {
      ++idle_;
      wake_.wait(lock, [&] { return !queue_.empty() || stop_.load(); });
      --idle_;
      continue;
    }
    const Batch work = std::move(queue_.front());
    queue_.pop_front();
    const std::shared_ptr<const SizeWalk> walk = walk_;
    lock.unlock();
    Account(work, name, walk.get());
    lock.lock();
    if (stop_.load()) break;
    Accounted(work.size());
  }
}

#include "scan/SizeAccounting.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "scan/Progress.h"

namespace {

bool StatSize(const std::string& name, unsigned long& size) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  size = static_cast<unsigned long>(st.st_size);
  return true;
}

std::atomic<SizeProbe> Probe{StatSize};

struct Named {
  std::string name;
  unsigned run;  // the run it was named in
};

// A stat costs a few microseconds, mostly the system call itself: one
// thread alone keeps up with the report only just, and the calls of two
// threads do not hold each other up.
constexpr std::size_t kThreads = 2;
// How many names a thread takes from the queue at once: enough to make the
// lock cheap, few enough that a waiting parser goes on soon.
constexpr std::size_t kTakeAtOnce = 64;

class Accounting {
 public:
  ~Accounting() { Stop(); }

  void Queue(std::string name) {
    batch_.push_back({std::move(name), DoneBytesRun()});
    if (batch_.size() >= kSizeBatch) HandOff();
  }

  void HandOff() {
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

  bool Settle(std::chrono::microseconds timeout) {
    HandOff();
    std::unique_lock<std::mutex> lock(mutex_);
    settling_ = true;
    const bool settled = done_.wait_for(lock, timeout, [&] { return waiting_ == 0; });
    settling_ = false;
    return settled;
  }

  std::size_t Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }

  void Stop() {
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
    done_.notify_all();
  }

 private:
  // Called with the lock held. True when at least one thread runs.
  bool EnsureThreads() {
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

  static void Account(const Named& named) {
    // A name of a run that has ended costs no system call.
    if (named.run != DoneBytesRun()) return;
    unsigned long size = 0;
    if (Probe.load()(named.name, size)) AddFilesSizeOfRun(size, named.run);
  }

  // Without a thread the parser accounts its names itself.
  void AccountHere() {
    for (const Named& named : batch_) Account(named);
    batch_.clear();
  }

  // Called with the lock held, after `count` names were accounted.
  void Accounted(std::size_t count) {
    waiting_ -= count;
    if (parserWaits_) space_.notify_one();
    if (waiting_ == 0 && settling_) done_.notify_all();
  }

  void Run() {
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

  // The parser's side, main thread only.
  std::vector<Named> batch_;

  std::mutex mutex_;
  std::condition_variable wake_;   // names have come, or the thread is to end
  std::condition_variable space_;  // the queue has room again
  std::condition_variable done_;   // nothing is waiting any more
  std::deque<Named> queue_;
  std::size_t waiting_ = 0;  // in the queue and in the thread's hands
  std::size_t idle_ = 0;     // threads waiting for names
  bool parserWaits_ = false;
  bool settling_ = false;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
  pid_t owner_ = 0;  // the process the threads run in
};

Accounting& TheAccounting() {
  static Accounting accounting;
  return accounting;
}

}  // namespace

SizeProbe SetSizeProbe(SizeProbe probe) {
  return Probe.exchange(probe ? probe : StatSize);
}

void AccountSizeLater(std::string name) {
  TheAccounting().Queue(std::move(name));
}

void SizeAccountingHandOff() {
  TheAccounting().HandOff();
}

bool SizeAccountingSettle(long long timeoutMicros) {
  return TheAccounting().Settle(std::chrono::microseconds(timeoutMicros));
}

std::size_t SizeAccountingWaiting() {
  return TheAccounting().Waiting();
}

void SizeAccountingStop() {
  TheAccounting().Stop();
}

#include "scan/SizeAccounting.h"

#include <sys/stat.h>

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

// How many names the thread accounts between two updates of the count of
// waiting names: few enough that a waiting parser goes on soon.
constexpr std::size_t kReportEvery = 64;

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
    if (!EnsureThread()) {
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
    if (idle_) wake_.notify_one();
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
    std::thread thread;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!thread_.joinable()) return;
      stop_.store(true);
      wake_.notify_one();
      thread = std::move(thread_);
    }
    thread.join();
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    waiting_ = 0;
    stop_.store(false);
    space_.notify_all();
    done_.notify_all();
  }

 private:
  // Called with the lock held.
  bool EnsureThread() {
    if (thread_.joinable()) return true;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  static void Account(const Named& named) {
    // A name of a run that has ended costs no system call.
    if (named.run != DoneBytesRun()) return;
    unsigned long size = 0;
    if (Probe.load()(named.name, size)) AddFilesSizeOfRun(size, named.run);
  }

  // Without a thread the parser accounts its names itself, as it waits.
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
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_.load()) {
      if (queue_.empty()) {
        idle_ = true;
        wake_.wait(lock, [&] { return !queue_.empty() || stop_.load(); });
        idle_ = false;
        continue;
      }
      std::deque<Named> work;
      work.swap(queue_);
      lock.unlock();
      std::size_t since = 0;
      for (const Named& named : work) {
        if (stop_.load(std::memory_order_relaxed)) break;
        Account(named);
        if (++since == kReportEvery) {
          std::lock_guard<std::mutex> relock(mutex_);
          Accounted(since);
          since = 0;
        }
      }
      lock.lock();
      if (stop_.load()) break;
      Accounted(since);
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
  bool idle_ = false;        // the thread waits for names
  bool parserWaits_ = false;
  bool settling_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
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

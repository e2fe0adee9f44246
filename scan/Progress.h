// How far a scan run has come, estimated by size: a detached walker adds up
// the sizes of the files under the run's targets while the report parser
// names the top-level objects it meets, whose sizes the accounting threads
// of scan/SizeAccounting.h add to the done bytes.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "scan/SizeAccounting.h"

// One scan run's size walk. The walker writes only the counters of its own
// run, so a walker whose run has ended can never touch the next run's
// figures; the run drops its walk at its end and reads the current one only.
struct SizeWalk {
  explicit SizeWalk(std::deque<std::string> list) : targets(std::move(list)) {}

  const std::deque<std::string> targets;          // the run's targets, in order
  std::atomic<unsigned long long> TotalBytes{0};  // regular files found so far
  std::atomic<bool> WalkerRunning{false};         // true from the walk's start to its end
  std::atomic<bool> stopRequested{false};         // set by the main thread only
};

// The walker's thread function. Its argument is a heap-allocated
// std::shared_ptr<SizeWalk> that the walker takes over and deletes.
extern "C" void* FileNum(void* walk);

// The bytes of the objects a run has named so far. Every reset begins a new
// run; a size found for an earlier run is dropped, and the lock makes the
// check and the addition one step against a reset. Written by the main
// thread and by the accounting threads.
class DoneBytes {
 public:
  // Adds a named top-level object's size.
  void Add(unsigned long size) { bytes_.fetch_add(size, std::memory_order_relaxed); }
  // Adds `size` if `run` is still the current run; false, and nothing
  // added, once it has been reset.
  bool AddOfRun(unsigned long size, unsigned run);
  // The run the bytes count for now.
  unsigned Run() const { return run_.load(); }
  unsigned long long Get() const { return bytes_.load(); }
  // Back to 0, and a new run begins (main thread).
  void Reset();

 private:
  std::atomic<unsigned long long> bytes_{0};
  std::atomic<unsigned> run_{0};
  std::mutex runLock_;
};

// Everything a scan run's progress is made of: its size walk, its done
// bytes and the accounting that fills them.
class ScanProgress {
 public:
  explicit ScanProgress(SizeProbe probe) : accounting_(probe, done_) {}

  // Starts a detached walker over `targets` as the current walk (the
  // previous walk, if any, is asked to stop). False when no thread could be
  // started; the bar then only pulses.
  bool StartWalk(const std::deque<std::string>& targets);
  // Asks the current walker to stop at its next step and forgets its
  // figures: the total reads 0 from now on.
  void StopWalk();
  // The current walk, or null.
  const SizeWalk* Walk() const { return walk_.get(); }

  DoneBytes& Done() { return done_; }
  SizeAccounting& Accounting() { return accounting_; }

  // Copies the total and the done bytes.
  void GetT(unsigned long long& total, unsigned long long& done) const;
  // True when both the total and the done bytes are not 0.
  bool Fraction() const;
  // Done bytes over total bytes, at most 1.0; 1.0 while there is no total.
  double Progress() const;

 private:
  DoneBytes done_;
  SizeAccounting accounting_;  // after done_, which it adds to
  // Touched by the main thread only.
  std::shared_ptr<SizeWalk> walk_;
};

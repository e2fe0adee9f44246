// How far a scan run has come, estimated by size: a detached walker adds up
// the sizes of the files under the run's targets while the report parser
// adds up the sizes of the top-level objects named so far (through the
// accounting thread of scan/SizeAccounting.h).
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>

// One scan run's size walk. The walker writes only the counters of its own
// run, so a walker whose run has ended can never touch the next run's
// figures; the main thread drops the run's walk at its end and reads the
// current one only.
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

// Starts a detached walker over `targets` as the current run's walk (the
// previous walk, if any, is asked to stop). False when no thread could be
// started; the bar then only pulses.
bool StartSizeWalker(const std::deque<std::string>& targets);

// Asks the current walker to stop at its next step and forgets its figures:
// TotalBytes reads 0 from now on.
void StopSizeWalker();

// The current run's walk, or null.
const SizeWalk* CurrentSizeWalk();

// Adds a named top-level object's size to the done bytes.
void AddFilesSize(unsigned long size);

// Adds `size` to the done bytes if `run` (a DoneBytesRun value) is still
// the current run; false, and nothing added, once it has been reset.
bool AddFilesSizeOfRun(unsigned long size, unsigned run);

// The run the done bytes count for now.
unsigned DoneBytesRun();

// Sets the done bytes back to 0 and begins a new run (main thread): sizes
// still on their way for the run before are dropped.
void ResetDoneBytes();

// True when both the total and the done bytes are not 0.
bool Fraction();

// Done bytes over total bytes, at most 1.0.
double Progress();

// Copies the total and the done bytes.
void GetT(unsigned long long& total, unsigned long long& done);

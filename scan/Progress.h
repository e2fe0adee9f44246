// How far a scan run has come, estimated by size: a detached walker adds up
// the sizes of the files under the run's targets while the report parser
// names the top-level objects it meets, whose sizes the accounting threads
// of scan/SizeAccounting.h add to the done bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scan/SizeAccounting.h"

// The sizes of the regular files a walk has met, by the names the walk gave
// them: a target, then "/" and a name for every level below it. The size
// of a named object is then known without asking the system a second
// time, which for a scan of small files was most of what the accounting
// threads did. Bounded: beyond kMaxWalkSizes files no more are kept.
class WalkSizes {
 public:
  // One folder's regular files, in the order the walk met them.
  class Folder {
   public:
    void Add(std::string_view name, unsigned long long size);
    std::size_t Files() const { return files_.size(); }
    // Builds the index by name, for Find (once, after the last Add).
    void Index();

   private:
    friend class WalkSizes;
    struct File {
      std::uint32_t start;
      std::uint32_t length;
      unsigned long long size;
    };
    std::string_view Name(std::size_t file) const {
      return std::string_view(names_).substr(files_[file].start, files_[file].length);
    }
    // The file `name` names; the one after `next` is tried first, as a
    // scanner may name the files of a folder in the order a walk met them.
    bool Find(std::string_view name, std::size_t& next, unsigned long long& size) const;

    std::string names_;
    std::vector<File> files_;
    // An open-addressed table of files_ + 1 by the hash of their names
    // (0: free), a power of two at least twice as long as files_.
    std::vector<std::uint32_t> slots_;
  };

  // Where the last lookup of a reader found its file: the next name is
  // looked for beside it first.
  struct Hint {
    const Folder* folder = nullptr;
    std::string_view path;
    std::size_t next = 0;
  };

  // Keeps `folder`, the files of the folder `path`; false when it is not
  // kept because the bound is reached (and no later one will be).
  bool Keep(const std::string& path, Folder folder);
  // The size of the regular file `path` names, if the walk met it. `hint`
  // is the caller's, from its last lookup in these sizes.
  bool Find(std::string_view path, Hint& hint, unsigned long long& size) const;

 private:
  std::deque<std::string> paths_;  // the keys' storage: deque elements never move
  std::unordered_map<std::string_view, Folder> folders_;
  std::size_t files_ = 0;
  bool full_ = false;
};

// The most files a walk keeps the sizes of (about 50 bytes each).
constexpr std::size_t kMaxWalkSizes = 256 * 1024;

// One scan run's size walk. The walker writes only the counters of its own
// run, so a walker whose run has ended can never touch the next run's
// figures; the run drops its walk at its end and reads the current one only.
struct SizeWalk {
  explicit SizeWalk(std::deque<std::string> list) : targets(std::move(list)) {}

  const std::deque<std::string> targets;          // the run's targets, in order
  std::atomic<unsigned long long> TotalBytes{0};  // regular files found so far
  std::atomic<bool> WalkerRunning{false};         // true from the walk's start to its end
  std::atomic<bool> stopRequested{false};         // set by the main thread only
  // Written by the walker alone until SizesKnown is set at the end of a
  // whole walk; read-only from then on.
  WalkSizes sizes;
  std::atomic<bool> SizesKnown{false};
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

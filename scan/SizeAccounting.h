// The done bytes are summed off the main thread. Finding an object's size
// is a system call or more, and at the report's pace that would be most of
// the window's time. The report parser queues the names of the top-level
// objects it meets; accounting threads find their sizes and add them to
// the done bytes of the run they were queued in. A name of a run that has
// ended (DoneBytes::Reset) is dropped, and its size never reaches a later
// run. The queue is bounded: the parser waits while it is full, so a
// scanner far ahead of the disk cannot make it grow without end.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class DoneBytes;
struct SizeWalk;

// How a name's size is found: true with `size` set when the object exists.
// Runs on the accounting threads.
using SizeProbe = bool (*)(const std::string& name, unsigned long& size);

// The probe of a scan: the size of a reported object, by its name without
// the blanks that part it from its verdict, or by its canonical name where
// only that one can be found.
bool ReportedObjectSize(const std::string& name, unsigned long& size);

// Names waiting for the accounting threads, at most (the parser waits beyond).
constexpr std::size_t kSizeQueueCapacity = 4096;
// Names the parser collects before it hands them over in one go.
constexpr std::size_t kSizeBatch = 256;

class SizeAccounting {
 public:
  // Sizes are found with `probe` (a plain stat when null) and added to `done`.
  SizeAccounting(SizeProbe probe, DoneBytes& done);
  ~SizeAccounting() { Stop(); }
  SizeAccounting(const SizeAccounting&) = delete;
  SizeAccounting& operator=(const SizeAccounting&) = delete;

  // Queues `name` for the current run (main thread). It is handed to the
  // accounting threads with the next full batch or HandOff.
  void Queue(std::string_view name) { Queue(std::string_view(), name); }
  // The same for the name `prefix` + `name`.
  void Queue(std::string_view prefix, std::string_view name);
  // Hands the collected names to the accounting threads now (main thread).
  void HandOff();
  // Hands over, then waits until every name handed over so far has been
  // accounted or dropped, at most `timeout`. True when nothing is left.
  bool Settle(std::chrono::microseconds timeout);
  // Names handed over and not yet accounted or dropped.
  std::size_t Waiting();
  // Ends and joins the accounting threads; names still waiting are
  // dropped. A later name starts them again.
  void Stop();
  // The run's size walk (null: none). Once it has ended, a name it met gets
  // the size it found there, and the probe is asked about the others only.
  void Follow(std::shared_ptr<const SizeWalk> walk);

 private:
  // Names of one run, one after the other in one string: a name costs no
  // allocation of its own on either side.
  struct Batch {
    std::string text;
    std::vector<std::size_t> ends;  // where each name ends in `text`
    unsigned run = 0;               // the run they were named in
    std::size_t size() const { return ends.size(); }
  };

  bool EnsureThreads();
  // Accounts the batch's names from the first, while its run is the
  // current one and no stop is asked; `name` is the caller's buffer.
  void Account(const Batch& batch, std::string& name, const SizeWalk* walk);
  void AccountHere();
  void Accounted(std::size_t count);
  void Run();

  const SizeProbe probe_;
  DoneBytes& bytes_;

  // The parser's side, main thread only.
  Batch batch_;

  std::mutex mutex_;
  std::condition_variable wake_;     // names have come, or the thread is to end
  std::condition_variable space_;    // the queue has room again
  std::condition_variable settled_;  // nothing is waiting any more
  std::deque<Batch> queue_;
  std::shared_ptr<const SizeWalk> walk_;
  std::size_t waiting_ = 0;  // names in the queue and in the threads' hands
  std::size_t idle_ = 0;     // threads waiting for names
  bool parserWaits_ = false;
  bool settling_ = false;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
  pid_t owner_ = 0;  // the process the threads run in
};

// The scanner's standard output on the main loop: the read end of the scan
// pipe, drained whenever it is readable and handed to the run's report.
#pragma once

#include <glib.h>

#include <cstddef>
#include <unordered_map>

class ScanRun;

class ReportChannel {
 public:
  explicit ReportChannel(ScanRun& run) : run_(run) {}
  ReportChannel(const ReportChannel&) = delete;
  ReportChannel& operator=(const ReportChannel&) = delete;

  // Watches `fd` (the read end of a scan pipe) on the main loop. The watch
  // ends at the end of the stream, closing `fd`.
  void Open(int fd);

  // How many scan pipes are still watched (a finished run leaves none once
  // its report has been read to the end).
  int OpenCount() const { return static_cast<int>(pipes_.size()); }
  // Whether a watch waits behind the window's repaints: it does while the
  // scanner keeps the pipe full.
  bool Yielding() const;

  // Reads what the open scan pipes hold right now, up to their end where
  // the writers are gone, but no more than `maxBytes` from each and for no
  // longer than `maxMicros`. The end-of-run reset calls it first, so that
  // the last lines of a scanner that has ended are handled before the
  // window resets; Stop calls it while it waits, so that a scanner that is
  // writing its last lines into a full pipe can end.
  void Drain(std::size_t maxBytes = 1024 * 1024, gint64 maxMicros = G_USEC_PER_SEC);

  // Ends the watch of every scan pipe still open and closes our read ends;
  // an unfinished last line is handled as a line. The end-of-run reset
  // calls it after its last drain: a process the scanner left behind may
  // hold the write end open for as long as it likes, but the run is over.
  void Close();

  // The watch's callback: one run handles a bounded amount and then yields
  // to the main loop; the rest comes with the next run.
  gboolean Readable(int fd);

  // How long a pipe that holds `pipeBytes` lets lines gather after a run
  // that read it empty, in milliseconds.
  static guint GatherMillisFor(long pipeBytes);

 private:
  enum class Drained { Empty, Later, Yielded, Ended };

  struct Pause;

  Drained DrainOne(int fd, std::size_t maxBytes, gint64 maxMicros);
  void Forget(int fd);
  // Watches `fd` for reading, as its source in pipes_.
  void Watch(int fd);
  // Replaces the watch of `fd` by a short pause, after which it comes back.
  void Gather(int fd);
  static gboolean Resume(gpointer pause);

  ScanRun& run_;
  struct Pipe {
    // Its watch, or the pause that stands in for it for a moment.
    guint source = 0;
    guint gatherMillis = 1;
  };
  // Each open scan pipe, by descriptor.
  std::unordered_map<int, Pipe> pipes_;
  // One read takes what a full pipe holds, not a system call per few lines.
  char buffer_[64 * 1024];
};

extern "C" {
// The watch's callback; `data` is the channel.
gboolean inputCallback(GIOChannel* channel, GIOCondition condition, gpointer data);
}

#include "scan/ReportChannel.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "scan/ScanRun.h"

namespace {

// What one callback run may take before the window gets its turn. The time
// decides: every run that adds rows makes the results view grow and redraw
// whole, so fewer, longer runs cost less, while the window still answers
// well within a human's notice.
constexpr std::size_t kMaxBytesPerRun = 1024 * 1024;
constexpr gint64 kMaxMicrosPerRun = 30 * 1000;
// How long the channel lets a scanner's lines gather after it has read the
// pipe empty. A scanner writes a few kilobytes at a time, and a run per
// write would wake the window hundreds of times a second, each time for a
// few dozen lines; and every run that adds rows redraws the results view
// whole, as the view grows. A twenty-fifth of a second is still at once to
// the eye: the view is drawn 25 times a second, not 70 or more.
constexpr guint kMaxGatherMillis = 40;
// The gathering must not make the scanner wait: it ends before a scanner
// writing this fast (half as fast again as the stand-in over a cached tree)
// could fill half the pipe, which holds 1 MiB when the system grants it.
constexpr long kFastScannerBytesPerMilli = 12 * 1024;

}  // namespace

guint ReportChannel::GatherMillisFor(long pipeBytes) {
  const long millis = pipeBytes / (2 * kFastScannerBytesPerMilli);
  return static_cast<guint>(std::clamp<long>(millis, 1, kMaxGatherMillis));
}

void ReportChannel::Open(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, (flags < 0 ? 0 : flags) | O_NONBLOCK);
  // Not a pipe, or a system without the question: the shortest gathering.
  pipes_[fd].gatherMillis = GatherMillisFor(fcntl(fd, F_GETPIPE_SZ));
  Watch(fd);
}

void ReportChannel::Watch(int fd) {
  GIOChannel* channel = g_io_channel_unix_new(fd);
  // A pipe whose writers are gone polls as hung up, not as readable: the
  // watch must ask for that too, or the loop would spin on it unseen.
  pipes_[fd].source = g_io_add_watch_full(channel, G_PRIORITY_DEFAULT,
                                          static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                          inputCallback, this, nullptr);
  g_io_channel_unref(channel);
}

// The pause after a run that read the pipe empty: its source stands in for
// the watch until the watch comes back.
struct ReportChannel::Pause {
  ReportChannel* channel;
  int fd;
};

gboolean ReportChannel::Resume(gpointer data) {
  const Pause* pause = static_cast<const Pause*>(data);
  pause->channel->Watch(pause->fd);
  return FALSE;
}

void ReportChannel::Gather(int fd) {
  auto* pause = new Pause{this, fd};
  Pipe& pipe = pipes_[fd];
  pipe.source = g_timeout_add_full(G_PRIORITY_DEFAULT, pipe.gatherMillis, Resume, pause,
                                   [](gpointer data) { delete static_cast<Pause*>(data); });
}

// Reads from `fd` until it has nothing more for now, its end, or the limits.
ReportChannel::Drained ReportChannel::DrainOne(int fd, std::size_t maxBytes, gint64 maxMicros) {
  const gint64 start = g_get_monotonic_time();
  std::size_t taken = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer_, sizeof buffer_);
    if (n > 0) {
      run_.TakeReport(buffer_, static_cast<std::size_t>(n));
      taken += static_cast<std::size_t>(n);
      if (taken >= maxBytes || g_get_monotonic_time() - start >= maxMicros) return Drained::Yielded;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return taken ? Drained::Later : Drained::Empty;
    // End of stream, or a pipe that cannot be read any more: the last line
    // counts even without its newline, and nothing of this run is left.
    run_.ReportEnded();
    return Drained::Ended;
  }
}

bool ReportChannel::Yielding() const {
  for (const auto& [fd, pipe] : pipes_) {
    GSource* source = g_main_context_find_source_by_id(nullptr, pipe.source);
    if (source && g_source_get_priority(source) > G_PRIORITY_DEFAULT) return true;
  }
  return false;
}

void ReportChannel::Forget(int fd) {
  pipes_.erase(fd);
  close(fd);
}

void ReportChannel::Drain(std::size_t maxBytes, gint64 maxMicros) {
  std::vector<std::pair<int, Pipe>> open(pipes_.begin(), pipes_.end());
  for (const auto& [fd, pipe] : open) {
    if (DrainOne(fd, maxBytes, maxMicros) == Drained::Ended) {
      g_source_remove(pipe.source);
      Forget(fd);
    }
  }
  run_.ReadFinished();
}

void ReportChannel::Close() {
  if (pipes_.empty()) return;
  std::vector<std::pair<int, Pipe>> open(pipes_.begin(), pipes_.end());
  for (const auto& [fd, pipe] : open) {
    g_source_remove(pipe.source);
    Forget(fd);
  }
  run_.ReportEnded();
  run_.ReadFinished();
}

gboolean ReportChannel::Readable(int fd) {
  const Drained result = DrainOne(fd, kMaxBytesPerRun, kMaxMicrosPerRun);
  run_.ReadFinished();
  if (result == Drained::Ended) {
    Forget(fd);
    return FALSE;
  }
  // While the scanner keeps writing, the pipe is readable again at every
  // turn of the loop and would starve the repaints and resizes, which run
  // at idle priorities: the watch then waits behind them. A run that finds
  // the pipe empty restores the default priority.
  auto pipe = pipes_.find(fd);
  if (pipe == pipes_.end()) return TRUE;
  if (result == Drained::Later) {
    // The scanner writes slower than the window reads: let its lines gather.
    Gather(fd);
    return FALSE;
  }
  if (GSource* source = g_main_context_find_source_by_id(nullptr, pipe->second.source))
    g_source_set_priority(source,
                          result == Drained::Empty ? G_PRIORITY_DEFAULT : G_PRIORITY_DEFAULT_IDLE);
  return TRUE;
}

extern "C" gboolean inputCallback(GIOChannel* channel, GIOCondition, gpointer data) {
  return static_cast<ReportChannel*>(data)->Readable(g_io_channel_unix_get_fd(channel));
}

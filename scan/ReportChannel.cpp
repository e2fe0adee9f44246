#include "scan/ReportChannel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "report/ReportParser.h"
#include "report/ReportStatus.h"

namespace {

// What one callback run may take before the window gets its turn. The time
// decides: every run that adds rows makes the results view grow and redraw
// whole, so fewer, longer runs cost less, while the window still answers
// well within a human's notice.
constexpr std::size_t kMaxBytesPerRun = 1024 * 1024;
constexpr gint64 kMaxMicrosPerRun = 30 * 1000;

// One read takes what a full pipe holds, not a system call per few lines.
// Main thread only.
char ReadBuffer[64 * 1024];

// The watch of each open scan pipe, by descriptor.
std::unordered_map<int, guint> Watches;

// Hands the run's last word to the window: the latest status text, and the
// echo lines to whoever reads standard output.
void FinishRun() {
  ReportStatusFlush();
  std::fflush(stdout);
}

}  // namespace

void ReportChannelOpen(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, (flags < 0 ? 0 : flags) | O_NONBLOCK);
  GIOChannel* channel = g_io_channel_unix_new(fd);
  // A pipe whose writers are gone polls as hung up, not as readable: the
  // watch must ask for that too, or the loop would spin on it unseen.
  Watches[fd] = g_io_add_watch_full(channel, G_PRIORITY_DEFAULT,
                                    static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                    inputCallback, nullptr, nullptr);
  g_io_channel_unref(channel);
}

namespace {

enum class Drained { Empty, Later, Yielded, Ended };

// Reads from `fd` until it has nothing more for now, its end, or the limits.
Drained Drain(int fd, std::size_t maxBytes, gint64 maxMicros) {
  const gint64 start = g_get_monotonic_time();
  std::size_t taken = 0;
  for (;;) {
    const ssize_t n = read(fd, ReadBuffer, sizeof ReadBuffer);
    if (n > 0) {
      ParserWrite(ReadBuffer, static_cast<int>(n));
      taken += static_cast<std::size_t>(n);
      if (taken >= maxBytes || g_get_monotonic_time() - start >= maxMicros) return Drained::Yielded;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return taken ? Drained::Later : Drained::Empty;
    // End of stream, or a pipe that cannot be read any more: the last line
    // counts even without its newline, and nothing of this run is left.
    ReportEndOfStream();
    return Drained::Ended;
  }
}

void Close(int fd) {
  Watches.erase(fd);
  close(fd);
}

}  // namespace

int OpenReportChannels() {
  return static_cast<int>(Watches.size());
}

void ReportChannelsDrain(std::size_t maxBytes, gint64 maxMicros) {
  std::vector<std::pair<int, guint>> open(Watches.begin(), Watches.end());
  for (const auto& [fd, id] : open) {
    if (Drain(fd, maxBytes, maxMicros) == Drained::Ended) {
      g_source_remove(id);
      Close(fd);
    }
  }
  FinishRun();
}

void ReportChannelsClose() {
  if (Watches.empty()) return;
  std::vector<std::pair<int, guint>> open(Watches.begin(), Watches.end());
  for (const auto& [fd, id] : open) {
    g_source_remove(id);
    Close(fd);
  }
  ReportEndOfStream();
  FinishRun();
}

extern "C" gboolean inputCallback(GIOChannel* channel, GIOCondition, gpointer) {
  const int fd = g_io_channel_unix_get_fd(channel);
  const Drained result = Drain(fd, kMaxBytesPerRun, kMaxMicrosPerRun);
  FinishRun();
  if (result == Drained::Ended) {
    Close(fd);
    return FALSE;
  }
  // While the scanner keeps writing, the pipe is readable again at every
  // turn of the loop and would starve the repaints and resizes, which run
  // at idle priorities: the watch then waits behind them. A run that finds
  // the pipe empty restores the default priority.
  auto watch = Watches.find(fd);
  if (watch != Watches.end()) {
    if (GSource* source = g_main_context_find_source_by_id(nullptr, watch->second))
      g_source_set_priority(
          source, result == Drained::Empty ? G_PRIORITY_DEFAULT : G_PRIORITY_DEFAULT_IDLE);
  }
  return TRUE;
}

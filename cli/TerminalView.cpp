/*
 * Keeps one progress line on a terminal up to date while a scan runs. The calls that bring a
 * fraction or a status store it and go through Draw, which joins it with the counters of the
 * global scan run and overwrites the line in place. Nothing is drawn before ShowRunning or after
 * HideProgress, but the status text is kept in either case.
 */
#include "cli/TerminalView.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "scan/ScanRun.h"

namespace scancommand {

namespace {

// A terminal redrawn more often than this only flickers.
constexpr gint64 kRedrawMicros = 100 * 1000;

void WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    // A signal that arrives before any byte is written only means trying again; any other failure
    // drops the rest of the line.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// The first `columns` characters of the UTF-8 text `text`.
std::string Fit(const std::string& text, unsigned columns) {
  // The GLib calls below need valid UTF-8, so other text is cut by bytes instead.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return text.substr(0, columns);
  if (g_utf8_strlen(text.c_str(), -1) <= static_cast<glong>(columns)) return text;
  const char* end = g_utf8_offset_to_pointer(text.c_str(), columns);
  return std::string(text.c_str(), end);
}

// No byte that would move the cursor or start an escape sequence of the
// terminal: a file name shown in the line is only ever text.
std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  return out;
}

}  // namespace

TerminalView::TerminalView(int fd, bool show) : fd_(fd), draw_(show && isatty(fd) == 1) {}

unsigned TerminalView::Columns() const {
  struct winsize size;
  // One column stays free, since a full line could wrap and the carriage return would then go back
  // to the wrong row. A width of 80 gives 79, the same as the fallback.
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1u;
  return 79;
}

void TerminalView::ShowRunning() {
  running_ = true;
  fraction_.reset();
  timeLeft_.Reset();
  startedAt_ = g_get_monotonic_time();
  Draw(true);
}

void TerminalView::HideProgress() {
  running_ = false;
  Clear();
}

void TerminalView::ShowFraction(double fraction) {
  fraction_ = fraction;
  Draw(false);
}

void TerminalView::PulseProgress() {
  fraction_.reset();
  Draw(false);
}

void TerminalView::ShowStatus(const std::string& text) {
  status_ = text;
  Draw(false);
}

void TerminalView::Clear() {
  // drawn_ is set only by Draw, so output that is not a terminal gets no escape sequence from here
  // either.
  if (!drawn_) return;
  WriteAll(fd_, "\r\033[K");
  drawn_ = false;
}

void TerminalView::Draw(bool now) {
  if (!draw_ || !running_) return;
  const gint64 at = g_get_monotonic_time();
  // A call 40 ms after the last drawing returns here, and its new state shows with the next
  // redraw. A cleared line is drawn again at once.
  if (!now && drawn_ && at - drawnAt_ < kRedrawMicros) return;
  drawnAt_ = at;
  unsigned long long total = 0, done = 0;
  TheScanRun().RunProgress().GetT(total, done);
  if (total > 0) timeLeft_.Add(static_cast<double>(at - startedAt_) / G_USEC_PER_SEC, done, total);
  std::string line = desktop::ProgressText(fraction_, TheScanRun().Counts().checked,
                                           fraction_ ? timeLeft_.SecondsLeft() : std::nullopt);
  if (!status_.empty()) line += "  " + Printable(status_);
  // The erase sequence removes what a longer earlier line left behind. It is added after Fit so
  // that it is neither counted nor cut.
  WriteAll(fd_, "\r" + Fit(line, Columns()) + "\033[K");
  drawn_ = true;
}

}  // namespace scancommand

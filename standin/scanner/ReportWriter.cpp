/*
 * Collects report lines in one large stdio buffer and pushes them out by elapsed time, so a fast
 * scan makes few system calls while its reader still sees progress. No timer runs: the check sits
 * in Idle, which the write methods call last and a long scan calls between chunks. A failed write
 * or flush sets failed_, which nothing here clears.
 */
#include "scanner/ReportWriter.h"

#include <time.h>

#include "common/Env.h"
#include "names/ReportNames.h"

namespace standin {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
constexpr long long kFlushEveryMs = 20;

// The coarse clock is cheap enough to read after every write; 5 s and 250000000 ns give 5250.
long long CoarseMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

ReportWriter::ReportWriter(std::FILE* out, long delayMs, const volatile std::sig_atomic_t* stop)
    : out_(out), delayMs_(delayMs), stop_(stop) {
  // The stream keeps using its buffer until the process ends, so the
  // buffer lives as long as the process does.
  static char buffer[kBufferSize];
  // setvbuf must come before any other operation on the stream.
  std::setvbuf(out_, buffer, _IOFBF, kBufferSize);
  lastFlush_ = CoarseMs();
}

ReportWriter::~ReportWriter() {
  Flush();
}

void ReportWriter::Put(std::string_view text) {
  if (text.empty()) return;  // an empty view may carry no pointer at all
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failed_ = true;
}

void ReportWriter::EndLine() {
  if (std::putc('\n', out_) == EOF) failed_ = true;
  Idle();
}

void ReportWriter::Verdict(int depth, std::string_view path, const char* phrase,
                           std::string_view detail) {
  Pause();
  line_.clear();
  vtreport::AppendVerdictLine(line_, depth, path, recode_, phrase, detail);
  Put(line_);
  Idle();
}

void ReportWriter::Detection(int depth, std::string_view path, const char* phrase,
                             std::string_view name) {
  Pause();
  line_.clear();
  vtreport::AppendDetectionLine(line_, depth, path, recode_, phrase, name);
  Put(line_);
  Idle();
}

// Unlike Verdict and Detection, this does not pause, so the delay leaves header and summary lines
// alone.
void ReportWriter::Line(std::string_view text) {
  Put(text);
  EndLine();
}

void ReportWriter::Raw(const char* data, std::size_t size) {
  Put(std::string_view(data, size));
  Idle();
}

void ReportWriter::Idle() {
  const long long now = CoarseMs();
  if (now - lastFlush_ >= kFlushEveryMs) Flush();
}

void ReportWriter::Flush() {
  if (std::fflush(out_) != 0) failed_ = true;
  lastFlush_ = CoarseMs();
}

void ReportWriter::Pause() {
  if (delayMs_ <= 0) return;
  // Flushing first lets the reader see the earlier lines during the wait.
  Flush();
  SleepMs(delayMs_, stop_);
}

}  // namespace standin

// Writes the report on standard output, one line per object.
//
// A line is the object's nesting marks (one ">" per archive level), its
// path, and the verdict: " - " and a phrase for most verdicts, a single
// blank and the phrase for detections. Names are written by the rule that
// every scanner of the report shares (names/ReportNames.h): a newline in a
// file name must not split one object's line into two lines, the second of
// which would read as a report about an object that was never scanned.
//
// Lines collect in a large stdio buffer and are flushed whenever 20 ms
// have passed since the last flush, so a reader on a pipe sees steady
// progress without a system call per line; Idle() is called from the long
// loops between lines for the same purpose.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

namespace standin {

class ReportWriter {
 public:
  // `delayMs`: pause before each object's line (tests of progress and of
  // Stop); `stop` ends such a pause early. One writer per process: it
  // gives `out` a buffer of its own for good.
  ReportWriter(std::FILE* out, long delayMs, const volatile std::sig_atomic_t* stop);
  ~ReportWriter();
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  // path " - " phrase [detail]
  void Verdict(int depth, std::string_view path, const char* phrase, std::string_view detail = {});
  // path " " phrase " " name
  void Detection(int depth, std::string_view path, const char* phrase, std::string_view name);
  // A line of its own ("Engine version: ...", the summary).
  void Line(std::string_view text);
  // Raw bytes (the replay), flushed by the same rule.
  void Raw(const char* data, std::size_t size);

  void Idle();
  void Flush();
  // Waits the per-object delay, flushing first so that the reader is never
  // kept waiting for lines that are already made.
  void Pause();
  bool Failed() const { return failed_; }
  // The configuration's RecodeChar, for control characters in names.
  void SetRecodeChar(char recode) { recode_ = recode; }

 private:
  void Put(std::string_view text);
  void EndLine();

  std::FILE* out_;
  long delayMs_;
  const volatile std::sig_atomic_t* stop_;
  long long lastFlush_ = 0;
  bool failed_ = false;
  char recode_ = '?';
  std::string line_;
};

}  // namespace standin

// The report on standard output. Lines collect in a buffer that goes out
// when 20 ms have passed since the last write, so that a reader on a pipe
// sees steady progress without a system call per line, and always before
// the run waits for anything and at its end.
#pragma once

#include <string>
#include <string_view>

namespace vtclam {

class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  void Append(std::string_view text);
  // Writes when the 20 ms have passed; returns the milliseconds until the
  // next write is due (-1: nothing is waiting).
  int Tick();
  void Flush();
  // Nobody reads the report any more.
  bool Failed() const { return failed_; }

 private:
  int fd_;
  std::string pending_;
  long long lastWrite_ = -1;
  bool failed_ = false;
};

long long MonotonicMs();

}  // namespace vtclam

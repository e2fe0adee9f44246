// Running a helper program (systemctl, crontab) to its end: given input,
// its output and errors captured, and never waited for past a deadline.
#pragma once

#include <string>
#include <vector>

namespace schedule {

struct ChildResult {
  bool started = false;   // false: the program could not be run (see `error`)
  bool timedOut = false;  // it ran past the deadline and was killed
  int exitCode = -1;      // its exit status when it exited, else -1
  std::string out;        // what it wrote to its standard output
  std::string err;        // and to its standard error
  std::string error;      // why it could not be run

  bool Succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs argv[0] (looked up on PATH unless it holds a slash) with `argv`,
// `input` on its standard input and the variables of `environment`
// ("NAME=value") added to this process's environment. Blocks until the
// program has ended, or for at most `timeoutSeconds`; then it is killed.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input,
                     int timeoutSeconds, const std::vector<std::string>& environment = {});

}  // namespace schedule

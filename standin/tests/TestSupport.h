// Helpers of the stand-ins' tests: temporary folders, child processes with
// deadlines, and the records the stand-ins write.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "common/Record.h"
#include "engine/Signatures.h"
#include "tests/support/Files.h"

namespace standin::test {

// The stand-ins as built, and the sample data of the private root.
std::string BinPath(const std::string& program);
std::string DemoData(const std::string& relative);
const std::vector<Signature>& DemoSignatures();
const Signature& DemoSignature(const std::string& name);

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::SplitLines;

// A folder under /tmp removed with everything in it at the end. Others may
// look into it: a test may run the scanner as another user.
class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("vt-standin-test", 0755) {}
};

// A file the test cannot write is an error of the test itself: it throws.
void WriteFile(const std::string& name, const std::string& content);

struct ChildOptions {
  std::map<std::string, std::string> env;  // added to (or replacing) ours
  std::vector<std::string> unset;          // removed from the environment
  std::string cwd;
  bool unprivileged = false;     // when we are root: run as nobody, so modes apply
  bool newProcessGroup = false;  // the child leads a process group of its own
};

// A child process with its standard output and error on pipes. The
// destructor kills (by pid) and reaps it if it is still there.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The next complete line of standard output (without "\n"); false at
  // the deadline or at the end of the output.
  bool ReadLine(std::string* line, std::chrono::milliseconds timeout);
  // Waits for the end; returns false at the deadline. Collects the rest
  // of both outputs meanwhile.
  bool Wait(std::chrono::milliseconds timeout);
  bool Running();
  void Signal(int sig);
  // Closes our end of the child's standard output, as a reader that goes away.
  void CloseOut();
  int ExitStatus() const { return exitStatus_; }  // -1 when killed by a signal
  int TermSignal() const { return termSignal_; }
  const std::string& Out() const { return out_; }  // everything read so far
  const std::string& Err() const { return err_; }

 private:
  bool Pump(std::chrono::steady_clock::time_point deadline, bool untilLine);
  void Reap(int status);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::string err_;
  std::size_t lineStart_ = 0;
  bool exited_ = false;
  int exitStatus_ = -1;
  int termSignal_ = 0;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> lines;  // out, split
};

// Runs to the end (deadline 30 s; a test fails on the deadline).
RunResult RunToEnd(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The records of `program` in a log folder, in order.
std::vector<std::map<std::string, std::string>> Records(const std::string& logDir,
                                                        const std::string& program);

// Waits until `condition` holds or the deadline passes.
template <typename F>
bool WaitFor(F condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    struct timespec ts {
      0, 2000000
    };
    nanosleep(&ts, nullptr);
  }
  return true;
}

}  // namespace standin::test

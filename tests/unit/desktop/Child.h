// A child process of the test with its output on pipes: lines are read as
// they come, with a deadline, and the child is ended by its pid if the test
// leaves before it ends.
#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace desktoptest {

class Child {
 public:
  // Starts `args` in `cwd` with exactly the environment `env` (with the
  // test's own when `env` is empty), found on the search path; throws when
  // it cannot start.
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
        const std::string& cwd);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line of standard output without its line feed; "" with
  // `*ok` false when none comes before the deadline (or the output ends).
  std::string NextLine(bool* ok, double seconds = 60.0);
  // Waits for the end; the exit status, or -1 when it did not end in
  // time or did not exit normally. Reads the rest of both outputs.
  int Wait(double seconds = 60.0);
  // Standard error as read so far (all of it after Wait).
  const std::string& Errors() const { return err_; }

 private:
  void Pump(int timeout_ms);

  GPid pid_ = 0;
  bool ended_ = false;
  int status_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
};

}  // namespace desktoptest

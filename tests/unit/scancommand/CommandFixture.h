// The scan command as a user runs it: a real process with a home of its
// own (settings that point at a test base), a tree to scan, the stand-in
// scanner recording its starts, and no display.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/RunRecord.h"
#include "tests/support/Files.h"

namespace scancommandtest {

using testsupport::TempDir;

// The bytes of a test signature ("Vt.Cli.Plain", "Vt.Cli.Stubborn").
std::string Pattern(const std::string& signature);

struct Finished {
  int status = -1;  // exit status; -1 when it did not exit by itself
  int signal = 0;   // the signal that ended it, if one did
  std::string out;  // standard output (the terminal's side for a pty)
  std::string err;
};

// One start of the stand-in scanner, as its record tells it.
struct ScannerStart {
  pid_t pid = 0;
  std::vector<std::string> argv;
  std::string list;  // the list file's content at the start
  std::string ini;   // the configuration file's content then
};

// A command that runs while the test acts on it.
class Running {
 public:
  Running(pid_t pid, int out, int err, bool pty) : pid_(pid), out_(out), err_(err), pty_(pty) {}
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  pid_t pid() const { return pid_; }
  // What it wrote so far (reads what is there without blocking).
  const std::string& Out();
  // Writes to its terminal (a pty start only), as a user types.
  void Type(const std::string& bytes);
  // Waits for its end (killing it after `seconds`, which fails the test).
  Finished Wait(int seconds = 120);
  // Its end when it has ended; nullopt while it runs. Does not wait.
  std::optional<Finished> Ended();

 private:
  void Read(bool block);
  Finished Take(int status);

  pid_t pid_;
  int out_;
  int err_;
  bool pty_;
  std::string outText_;
  std::string errText_;
  bool done_ = false;
  Finished finished_;
};

class ScanCommandTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Adds to the tree to scan (vt-mktree's description language), or to
  // the folder `root`.
  void Tree(const std::string& description, const std::string& root = "");
  // Writes the user's settings file with no default target, the test
  // base and the lists given.
  void WriteSettings(const std::map<std::string, std::vector<std::string>>& lists = {});
  // Adds lines to the program's own key file.
  void WriteProgramSettings(const std::string& text);

  // Runs the command with `args` to its end.
  Finished Run(const std::vector<std::string>& args);
  // Starts it; on a pseudo-terminal as its standard output, input and
  // controlling terminal when `pty`.
  std::unique_ptr<Running> Start(const std::vector<std::string>& args, bool pty = false);

  // Every start of the stand-in scanner so far, oldest first.
  std::vector<ScannerStart> ScannerStarts();
  // The runs of the history, newest first, with their findings.
  std::vector<history::RunRecord> History();

  // Variables of the command's environment, besides HOME and PATH.
  std::map<std::string, std::string> env_;
  // The folder the command is started in; the tree unless set.
  std::string cwd_;

  TempDir home_{"vt-cli-home"};
  TempDir tree_{"vt-cli-tree"};
  TempDir bases_{"vt-cli-bases"};
  TempDir log_{"vt-cli-log"};
};

// The finding lines of an output: "name: status", nested ones indented.
std::vector<std::string> OutputLines(const std::string& out);

}  // namespace scancommandtest

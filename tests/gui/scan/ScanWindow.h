// The main window as the scan, report and results tests use it: the real
// interface file with every handler bound, the stand-in scanner of this
// build as the scanner, a virus base of the tests' own, a target tree, and
// helpers to run a scan run to its end.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "scan/ScanControl.h"
#include "tests/support/Files.h"

namespace scantest {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Makes a file that not even root may remove (the immutable attribute);
// false where the file system has no such attribute. TempDir lifts it
// again before it removes its folder.
bool MakeImmutable(const std::string& name);

// Standard output or standard error of this process, caught in a file while
// the object lives.
class CaptureFd {
 public:
  explicit CaptureFd(int fd);
  ~CaptureFd();
  // What was written so far (flushes stdio first).
  std::string Text();

 private:
  int fd_;
  int saved_;
  std::string file_;
};

// The status bar's line at the end of a run: `counts` ("Scan finished: 3
// objects checked, 1 detection, 0 not checked"), then the time taken.
inline auto RunEndLine(const std::string& counts) {
  return ::testing::AllOf(::testing::StartsWith(counts + ", in "),
                          ::testing::MatchesRegex(".*, in [0-9]+:[0-9][0-9]\\."));
}

// The temporary files of the program in /tmp.
std::vector<std::string> ProgramTempFiles();

// A row of the results model, with its children.
struct Row {
  bool ticked;
  std::string name;
  std::string status;
  std::vector<Row> children;
};
std::vector<Row> ResultRows();
// The rows as "name|status" lines, children indented by two blanks each.
std::string Outline(const std::vector<Row>& rows, int indent = 0);

// One start of the stand-in scanner, as its record tells it.
struct ScannerRun {
  std::vector<std::string> argv;
  std::string list;  // the list file's content when the scanner started
  std::string ini;   // the configuration file's content then
};

// The raw bytes of one of the test base's signatures.
std::string Pattern(const std::string& signature);

class ScanWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the target list by these paths, all ticked unless `ticked`
  // says otherwise for an index.
  void SetTargets(const std::vector<std::string>& paths, const std::vector<bool>& ticked = {});

  // Adds to the target tree (the description language of vt-mktree; paths
  // are relative to the tree, sig:NAME takes the test base's patterns).
  void Tree(const std::string& description);

  // The scanner writes `report` byte for byte instead of scanning.
  void Replay(const std::string& report);
  // The scanner scans its targets with the test base (the default).
  void ScanForReal();
  // The scanner pauses this long before each object's line.
  void ScannerDelay(long ms);
  // The scanner ignores the Stop request (only SIGKILL ends it).
  void ScannerIgnoresStop(bool ignore);
  // After its information lines the scanner writes this many lines
  // "<first target>/standin-flood-<n> - Ok", as fast as it can.
  void ScannerFlood(long lines);

  // Presses Start and waits until the run has ended; false on timeout.
  bool ScanToEnd(int seconds = 30);
  // Waits until the scanner has ended and been reaped.
  bool WaitForReset(int seconds = 30);
  // Presses Start and waits until the scanner has written its information
  // lines: it then has its Stop handling in place and is scanning.
  bool StartAndWaitUntilScanning(int seconds = 30);

  // Every start of the scanner so far, oldest first.
  std::vector<ScannerRun> ScannerRuns();
  // The latest start; an empty run (and a failure) when there was none.
  ScannerRun LastRun();

  bool StartActive();
  std::string StartLabel();
  // Both start controls inactive and sensitive, the label "Start", the
  // progress bar hidden: the controls as the end of a run leaves them.
  void ExpectStartControlsBack();
  std::string StatusBarText();
  // Every text pushed onto the status bar since the window was made, and
  // the most messages its stack held after any push.
  const std::vector<std::string>& StatusTexts() const { return statusTexts_; }
  unsigned MostStatusMessages() const { return mostStatusMessages_; }

  // A widget of the main window by name.
  GtkWidget* Widget(const char* name);

  // Ticks the top-level row `index` through its check box handler.
  void ToggleRow(int index);

  TempDir home_{"vt-scan-home"};
  TempDir tree_{"vt-scan-tree"};
  TempDir log_{"vt-scan-log"};
  TempDir bases_{"vt-scan-bases"};
  std::string oldCwd_;
  GtkWidget* window_ = nullptr;
  std::vector<std::string> statusTexts_;
  unsigned mostStatusMessages_ = 0;
};

}  // namespace scantest

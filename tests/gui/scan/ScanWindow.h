// The main window as the scan, report and results tests use it: the real
// interface file with every handler bound, a scanner of the test's own
// choosing, a target tree, and helpers to run a scan run to its end.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "scan/ScanControl.h"

namespace scantest {

// A folder under /tmp, removed with everything in it.
class TempDir {
 public:
  explicit TempDir(const char* prefix = "vt-scan-test");
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

bool WriteFile(const std::string& name, const std::string& text);
std::string ReadFile(const std::string& name);
bool Exists(const std::string& name);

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

class ScanWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the target list by these paths, all ticked unless `ticked`
  // says otherwise for an index.
  void SetTargets(const std::vector<std::string>& paths, const std::vector<bool>& ticked = {});

  // The scanner writes `report` (and keeps running when `hold`).
  void UseReport(const std::string& report, bool hold = false, bool ignoreUsr1 = false);

  // Presses Start and waits until the run has ended; false on timeout.
  bool ScanToEnd(int seconds = 20);
  // Waits until the scanner has ended and been reaped.
  bool WaitForReset(int seconds = 20);
  // Waits until a held scanner has written its whole report.
  bool WaitForHolding(int seconds = 20);

  // What the scanner was given.
  std::vector<std::string> ScannerArgs();
  std::string ScannerList();

  bool StartActive();
  std::string StartLabel();
  std::string StatusBarText();

  // A widget of the main window by name.
  GtkWidget* Widget(const char* name);

  // Ticks the top-level row `index` through its check box handler.
  void ToggleRow(int index);

  TempDir home_{"vt-scan-home"};
  TempDir tree_{"vt-scan-tree"};
  TempDir log_{"vt-scan-log"};
  std::string oldCwd_;
  GtkWidget* window_ = nullptr;
};

}  // namespace scantest

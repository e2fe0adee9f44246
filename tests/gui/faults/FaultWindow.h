// The main window with a scanner that misbehaves, and the instruments to
// see what that does to the program: how late the main loop runs a timer,
// which descriptors the process holds, and resource limits that make the
// start of a run fail.
#pragma once

#include <glib.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"

namespace faulttest {

// A 20 ms timer on the main loop that notes how much later than asked it
// got its turn. Pause() leaves out a stretch in which the main loop is
// blocked on purpose (Stop waiting for the scanner).
class LatenessProbe {
 public:
  LatenessProbe();
  ~LatenessProbe();
  LatenessProbe(const LatenessProbe&) = delete;
  LatenessProbe& operator=(const LatenessProbe&) = delete;

  void Pause() { paused_ = true; }
  void Resume();
  gint64 WorstMicros() const { return worst_; }
  int Ticks() const { return ticks_; }
  // Ticks that found the report's watch giving way to repaints.
  int YieldingTicks() const { return yielding_; }

 private:
  static gboolean Tick(gpointer self);
  guint id_ = 0;
  gint64 due_ = 0;
  gint64 worst_ = 0;
  int ticks_ = 0;
  int yielding_ = 0;
  bool paused_ = false;
};

// The descriptors this process holds, each as "<number> -> <target>".
std::set<std::string> OpenFds();

// Standard output goes to /dev/null while the object lives (the echo of a
// long or binary report is of no use in the test log).
class Silence {
 public:
  Silence();
  ~Silence();
  Silence(const Silence&) = delete;
  Silence& operator=(const Silence&) = delete;

 private:
  int saved_;
};

// Lets the process open only `spare` more descriptors while the object
// lives: the holes below the highest open descriptor are filled first, so
// that the limit counts exactly. Restores the limit and closes the fillers
// when it ends.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int spare);
  ~DescriptorLimit();
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  std::vector<int> fillers_;
  rlim_t savedSoft_ = 0;
  bool ok_ = false;
};

class FaultWindowTest : public scantest::ScanWindowTest {
 public:
  void SetUp() override;
  void TearDown() override;

  const std::string& TreePath() const { return tree_.path(); }
  std::string InTree(const std::string& rel) const { return tree_ / rel; }
  std::string InLog(const std::string& rel) const { return log_ / rel; }
  void UseReplay(const std::string& report) { Replay(report); }
  void UseScanner(const std::string& program) {
    guitest::ChangeInstallation([&](Installation& i) { i.scanner = program; });
  }
  void UseDelay(long ms) { ScannerDelay(ms); }
  void UseIgnoreStop() { ScannerIgnoresStop(true); }
  void UseFlood(long lines) { ScannerFlood(lines); }
  void SetScannerVariable(const char* name, const std::string& value);

  // The helper processes the scanner left behind (VT_SCANNER_LEAVE_CHILD),
  // as their records name them.
  std::vector<pid_t> LeftChildren();

  // A clean scan of a fresh file with one finding: the program still
  // starts, reads and resets as it should. Adds a failure when not.
  void ExpectNextScanWorks();

  // The window is back at rest: no scanner, no pipe, no child, both start
  // toggles inactive and sensitive, "Start" shown, the run's files gone.
  void ExpectIdle(const std::string& listFile, const std::string& confFile);

 private:
  std::vector<std::string> variables_;
};

}  // namespace faulttest

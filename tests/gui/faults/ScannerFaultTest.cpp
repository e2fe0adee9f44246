// A scanner that fails the program in every way a neighbour can: it is
// missing, cannot be run, ends at once, crashes, writes what no report
// holds, ignores Stop, leaves a process of its own on the pipe, or floods
// it. Whatever it does, the window keeps answering, the run ends, nothing
// of the run is left behind, and the next scan works.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FaultWindow.h"
#include "app/StartControls.h"
#include "scan/ReportChannel.h"
#include "scan/ScanControl.h"
#include "scan/ScanRun.h"
#include "tests/gui/GuiTestSupport.h"
#include "widgets/Shell.h"

namespace faulttest {
namespace {

using Clock = std::chrono::steady_clock;

// How late a 20 ms timer may run while a faulty scanner is at work. A
// window that waits for the scanner instead of watching it (a reset that
// blocks until the child's one-second start delay is over, a pipe read
// until its writer ends) is held up for a second or the fault's whole
// length; a healthy window on a loaded machine under the sanitizers is
// late by tens of milliseconds, a hundred or two at worst.
constexpr gint64 kWorstLatenessMicros = 500 * 1000;
// A line of ten megabytes is cut and classified in one piece, which takes
// a healthy window a few hundred milliseconds under the sanitizers; one
// that works on it again for every read takes seconds.
constexpr gint64 kHugeLineLatenessMicros = 3000 * 1000;
// A flood keeps a healthy window busy in pieces between repaints: on two
// busy cores a timer waited 0.6 s. A window that reads the pipe until its
// writer ends waits for less than a second on an idle machine, so no clock
// bound tells the two apart: the flood's case checks that the watch gave
// way to the repaints, and its bound catches a window that freezes.
constexpr gint64 kFloodLatenessMicros = 1500 * 1000;

std::string Finding(const FaultWindowTest& t, const std::string& rel,
                    const std::string& name = "Vt.Gui.Plain") {
  return t.InTree(rel) + " infected with " + name + "\n";
}

std::string Garbage(std::size_t size) {
  std::mt19937 random(20261220);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

struct FaultCase {
  const char* name;
  std::function<void(FaultWindowTest&)> arrange;
  // Stop is pressed once the scanner is scanning.
  bool stop;
  // The scanner leaves a process of its own that holds the pipe.
  bool leavesChild;
  // The error of the status bar's "could not start" text; 0: an empty bar.
  int startError;
  // The top-level rows afterwards, "name in the tree|status".
  std::vector<std::string> rows;
  // How late a timer may be meanwhile.
  gint64 lateness = kWorstLatenessMicros;
  // The report floods the pipe: its watch has to give way to repaints.
  bool floods = false;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

const FaultCase kFaults[] = {
    {"ScannerIsMissing",
     [](FaultWindowTest& t) { t.UseScanner(t.InLog("no-such-scanner")); },
     false,
     false,
     ENOENT,
     {}},
    {"ScannerIsNotExecutable",
     [](FaultWindowTest& t) {
       const std::string program = t.InLog("not-executable");
       ASSERT_TRUE(scantest::WriteFile(program, "#!/bin/sh\necho \"$@\"\n"));
       ASSERT_EQ(chmod(program.c_str(), 0644), 0);
       t.UseScanner(program);
     },
     false,
     false,
     EACCES,
     {}},
    {"ScannerExitsAtOnce", [](FaultWindowTest& t) { t.UseReplay(""); }, false, false, 0, {}},
    {"ScannerCrashesInTheMiddleOfALine",
     [](FaultWindowTest& t) {
       std::string half = Finding(t, "b.exe", "Vt.Gui.Ha");
       half.pop_back();
       t.UseReplay(Finding(t, "a.exe") + half);
       t.SetScannerVariable("VT_SCANNER_CRASH", "1");
     },
     false,
     false,
     0,
     {"a.exe|infected with Vt.Gui.Plain", "b.exe|infected with Vt.Gui.Ha"}},
    {"ScannerWritesBinaryGarbage",
     [](FaultWindowTest& t) {
       t.UseReplay(Finding(t, "before.exe") + Garbage(512 * 1024) + "\n" + Finding(t, "after.exe"));
     },
     false,
     false,
     0,
     {"before.exe|infected with Vt.Gui.Plain", "after.exe|infected with Vt.Gui.Plain"}},
    {"ScannerWritesNulBytes",
     [](FaultWindowTest& t) {
       t.UseReplay(std::string("\0\0\0\n", 4) + std::string("a line\0with a NUL - Ok\n", 23) +
                   Finding(t, "after.exe") + std::string("\0", 1));
     },
     false,
     false,
     0,
     {"after.exe|infected with Vt.Gui.Plain"}},
    {"ScannerWritesATenMegabyteLine",
     [](FaultWindowTest& t) {
       t.UseReplay(std::string(10 * 1024 * 1024, 'x') + "\n" + Finding(t, "after.exe"));
     },
     false,
     false,
     0,
     {"after.exe|infected with Vt.Gui.Plain"},
     kHugeLineLatenessMicros},
    {"ScannerWritesATenMegabyteName",
     [](FaultWindowTest& t) {
       t.UseReplay(t.InTree(std::string(10 * 1024 * 1024, 'n')) + " - Ok\n" +
                   Finding(t, "after.exe"));
     },
     false,
     false,
     0,
     {"after.exe|infected with Vt.Gui.Plain"},
     kHugeLineLatenessMicros},
    {"LastLineHasNoNewline",
     [](FaultWindowTest& t) {
       std::string last = Finding(t, "last.exe");
       last.pop_back();
       t.UseReplay(Finding(t, "a.exe") + last);
     },
     false,
     false,
     0,
     {"a.exe|infected with Vt.Gui.Plain", "last.exe|infected with Vt.Gui.Plain"}},
    {"ScannerIgnoresStop",
     [](FaultWindowTest& t) {
       ASSERT_TRUE(scantest::WriteFile(t.InTree("a.txt"), "a"));
       t.UseDelay(60000);
       t.UseIgnoreStop();
     },
     true,
     false,
     0,
     {}},
    {"ScannerLeavesAChildHoldingThePipe",
     [](FaultWindowTest& t) {
       t.UseReplay(Finding(t, "a.exe"));
       t.SetScannerVariable("VT_SCANNER_LEAVE_CHILD", "60000");
     },
     false,
     true,
     0,
     {"a.exe|infected with Vt.Gui.Plain"}},
    {"ScannerFloodsThePipe",
     [](FaultWindowTest& t) { t.UseFlood(100000); },
     false,
     false,
     0,
     {},
     kFloodLatenessMicros,
     true},
};

class ScannerFaultTest : public FaultWindowTest, public ::testing::WithParamInterface<FaultCase> {};

std::vector<std::string> TopRows(const std::string& tree) {
  std::vector<std::string> rows;
  for (const scantest::Row& row : scantest::ResultRows()) {
    std::string name = row.name;
    if (name.rfind(tree + "/", 0) == 0) name.erase(0, tree.size() + 1);
    rows.push_back(name + "|" + row.status);
  }
  return rows;
}

TEST_P(ScannerFaultTest, TheWindowAnswersTheRunEndsCleanlyAndTheNextScanWorks) {
  const FaultCase& fault = GetParam();
  fault.arrange(*this);
  if (HasFatalFailure()) return;
  SetTargets({TreePath()});

  std::string listFile, confFile;
  Clock::duration stopTook{};
  bool ended = false;
  bool childHeldThePipe = false;
  gint64 worst = 0;
  int ticks = 0;
  int yielding = 0;
  {
    Silence quiet;
    LatenessProbe probe;
    if (fault.stop) {
      ASSERT_TRUE(StartAndWaitUntilScanning());
    } else {
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
    }
    listFile = ScanListFile;
    confFile = ScanConfFile;
    if (fault.stop) {
      // Stop waits for the scanner on purpose; that is not the fault.
      probe.Pause();
      const auto begin = Clock::now();
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
      stopTook = Clock::now() - begin;
      probe.Resume();
    }
    ended = WaitForReset(60) &&
            guitest::WaitFor([this] { return !StartActive(); }, std::chrono::seconds(5));
    if (fault.leavesChild) {
      const std::vector<pid_t> left = LeftChildren();
      childHeldThePipe = !left.empty() && kill(left.front(), 0) == 0;
    }
    // An observation, not a wait: a watch left on a dead pipe would spin
    // in these turns and hold the timer up.
    guitest::WaitFor([] { return false; }, std::chrono::milliseconds(200));
    worst = probe.WorstMicros();
    ticks = probe.Ticks();
    yielding = probe.YieldingTicks();
  }
  std::printf("%s: worst timer lateness %lld us in %d ticks\n", fault.name,
              static_cast<long long>(worst), ticks);
  ASSERT_TRUE(ended) << "the run did not end";
  EXPECT_FALSE(listFile.empty());
  EXPECT_FALSE(confFile.empty());
  EXPECT_LT(worst, fault.lateness) << "a timer waited " << worst << " us";
  if (fault.floods) {
    EXPECT_GT(yielding, 0) << "the report's watch never gave way to repaints";
  }
  if (fault.stop) {
    // Killed after the two seconds of grace (a stop that never kills keeps
    // the scanner for its minute, far beyond the bound).
    EXPECT_GE(stopTook, std::chrono::milliseconds(1950));
    EXPECT_LT(stopTook, std::chrono::seconds(20));
    const int status = TheScanRun().Current().scannerStatus;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  }
  if (fault.leavesChild) {
    EXPECT_TRUE(childHeldThePipe) << "the scanner left no process behind";
  }
  ExpectIdle(listFile, confFile);
  if (fault.startError)
    EXPECT_EQ(StatusBarText(), ScanStartProblem(fault.startError));
  else
    EXPECT_THAT(StatusBarText(),
                ::testing::StartsWith(fault.stop ? "Scan stopped: " : "Scan finished: "));
  EXPECT_EQ(TopRows(TreePath()), fault.rows);

  ExpectNextScanWorks();
}

INSTANTIATE_TEST_SUITE_P(Faults, ScannerFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

// Many runs of one fault must not cost a descriptor or leave a file: each
// run is started, read and reset in full.
struct RepeatCase {
  const char* name;
  std::function<void(FaultWindowTest&)> arrange;
};

void PrintTo(const RepeatCase& c, std::ostream* os) {
  *os << c.name;
}

const RepeatCase kRepeats[] = {
    {"NormalScan", [](FaultWindowTest& t) { t.UseReplay(Finding(t, "a.exe")); }},
    {"ScannerIsMissing", [](FaultWindowTest& t) { t.UseScanner(t.InLog("no-such-scanner")); }},
    {"ScannerLeavesAChildHoldingThePipe",
     [](FaultWindowTest& t) {
       t.UseReplay(Finding(t, "a.exe"));
       t.SetScannerVariable("VT_SCANNER_LEAVE_CHILD", "300");
     }},
};

class RepeatedRunTest : public FaultWindowTest, public ::testing::WithParamInterface<RepeatCase> {
 protected:
  // One run to its end; false when it does not end. Notes the run's files.
  bool RunOnce(std::vector<std::string>& files) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
    files.push_back(ScanListFile);
    files.push_back(ScanConfFile);
    return WaitForReset(30) &&
           guitest::WaitFor([this] { return !StartActive(); }, std::chrono::seconds(5));
  }
};

TEST_P(RepeatedRunTest, FiftyRunsLeaveNoDescriptorAndNoFile) {
  guitest::ChangeInstallation([](Installation& i) { i.scannerStartDelayMs = 0; });
  GetParam().arrange(*this);
  SetTargets({TreePath()});
  std::vector<std::string> files;
  std::set<std::string> before;
  std::set<std::string> after;
  {
    Silence quiet;
    // The first run makes what lives for the whole process (the watch on
    // the scanner's end).
    ASSERT_TRUE(RunOnce(files));
    before = OpenFds();
    for (int run = 0; run < 50; ++run) ASSERT_TRUE(RunOnce(files)) << "run " << run;
    after = OpenFds();
  }
  EXPECT_EQ(after, before);
  for (const std::string& file : files) {
    EXPECT_FALSE(file.empty());
    EXPECT_FALSE(scantest::Exists(file)) << file;
  }
  ExpectIdle("", "");
}

INSTANTIATE_TEST_SUITE_P(Faults, RepeatedRunTest, ::testing::ValuesIn(kRepeats),
                         [](const ::testing::TestParamInfo<RepeatCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace faulttest

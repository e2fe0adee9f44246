// Scans that cannot start: a temporary file or a pipe that the system will
// not give, and a target whose name the list file cannot hold. Nothing is
// half started, the window comes back to Start and the status bar says
// why.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "FaultWindow.h"
#include "app/StartControls.h"
#include "results/ResultActions.h"
#include "scan/ChildWatch.h"
#include "scan/ReportChannel.h"
#include "scan/ScanControl.h"
#include "scan/ScanRun.h"
#include "targets/FileList.h"
#include "tests/gui/GuiTestSupport.h"
#include "widgets/Shell.h"

namespace faulttest {
namespace {

// The temporary files that exist now but did not before.
std::vector<std::string> NewTempFiles(const std::vector<std::string>& before) {
  std::vector<std::string> added;
  for (const std::string& name : scantest::ProgramTempFiles()) {
    if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
  }
  return added;
}

struct LimitCase {
  const char* name;
  // Descriptors the process may still open: each file of the start takes
  // one at a time, a pipe two.
  int spare;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

const LimitCase kLimits[] = {
    {"NoTemporaryFile", 0},
    {"NoReportPipe", 1},
    {"NoPipeForTheStartError", 2},
};

class StartFailureTest : public FaultWindowTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(StartFailureTest, NothingIsHalfStartedAndTheStatusBarSaysWhy) {
  guitest::ChangeInstallation([](Installation& i) { i.scannerStartDelayMs = 0; });
  UseReplay(InTree("a.exe") + " infected with Vt.Gui.Plain\n");
  SetTargets({TreePath()});
  // Made once for the whole process: it exists before the limit, as after
  // any earlier scan.
  ASSERT_TRUE(TheScanRun().Watch().Install());
  // The run shows itself through its view's virtual calls. The undefined
  // behaviour sanitizer checks the first such call through a pipe of its
  // own, which it cannot make with no descriptor left, and would take the
  // view for a broken object; a call made now spares it that check later.
  TheScanRun().ShowStatus(std::string());
  // So do the listeners that hear of every run's end (the history): a
  // start whose scanner is not there calls each of them once.
  const Installation installed = TheInstallation();
  guitest::ChangeInstallation([](Installation& i) { i.scanner = "/nonexistent/vantor"; });
  ASSERT_TRUE(ScanToEnd());
  guitest::ChangeInstallation([&](Installation& i) { i = installed; });
  guitest::Drain();
  const std::set<std::string> fdsBefore = OpenFds();
  const std::vector<std::string> filesBefore = scantest::ProgramTempFiles();
  {
    DescriptorLimit limit(GetParam().spare);
    ASSERT_TRUE(limit.ok());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
    EXPECT_EQ(ScannerPid, 0);
    EXPECT_FALSE(StartActive());
  }
  EXPECT_EQ(StatusBarText(), ScanStartProblem(EMFILE));
  EXPECT_EQ(NewTempFiles(filesBefore), std::vector<std::string>());
  EXPECT_EQ(OpenFds(), fdsBefore);
  EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(GetFileView())));
  EXPECT_TRUE(gtk_widget_get_sensitive(ScanSubDirs));
  ExpectIdle("", "");
  // A scanner started by mistake would have written its record by now.
  EXPECT_FALSE(guitest::WaitFor([this] { return scantest::Exists(InLog("scanner.log")); },
                                std::chrono::milliseconds(500)));

  ExpectNextScanWorks();
}

INSTANTIATE_TEST_SUITE_P(Faults, StartFailureTest, ::testing::ValuesIn(kLimits),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                           return std::string(info.param.name);
                         });

// The list file holds one name a line: a name with a line break would
// reach the scanner as two names that nobody asked for.
TEST_F(FaultWindowTest, ATargetNameWithALineBreakIsRefused) {
  guitest::ChangeInstallation([](Installation& i) { i.scannerStartDelayMs = 0; });
  ASSERT_EQ(mkdir(InTree("first").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(InTree("two\nlines").c_str(), 0700), 0);
  SetTargets({InTree("first"), InTree("two\nlines")});
  const std::set<std::string> fdsBefore = OpenFds();
  const std::vector<std::string> filesBefore = scantest::ProgramTempFiles();

  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  EXPECT_EQ(ScannerPid, 0);
  EXPECT_EQ(NewTempFiles(filesBefore), std::vector<std::string>());
  guitest::Drain();
  EXPECT_EQ(StatusBarText(), "Could not start the scanner: the target name \"" + TreePath() +
                                 "/two\\nlines\" holds a line break");
  EXPECT_EQ(OpenFds(), fdsBefore);
  ExpectIdle("", "");
  EXPECT_FALSE(guitest::WaitFor([this] { return scantest::Exists(InLog("scanner.log")); },
                                std::chrono::milliseconds(500)));

  // Without it the same list starts.
  SetTargets({InTree("first"), InTree("two\nlines")}, {true, false});
  {
    Silence quiet;
    ASSERT_TRUE(ScanToEnd());
  }
  EXPECT_EQ(LastRun().list, InTree("first") + "\n");
  ExpectNextScanWorks();
}

// A cure run lists the canonical names of its rows: a link that the scan
// reported under a plain name may lead to a name with a line break.
TEST_F(FaultWindowTest, ACureOfALinkToANameWithALineBreakIsRefused) {
  guitest::ChangeInstallation([](Installation& i) { i.scannerStartDelayMs = 0; });
  ASSERT_TRUE(scantest::WriteFile(InTree("evil\nname.exe"), "x"));
  ASSERT_EQ(symlink(InTree("evil\nname.exe").c_str(), InTree("link.exe").c_str()), 0);
  UseReplay(InTree("link.exe") + " infected with Vt.Gui.Plain\n");
  SetTargets({TreePath()});
  {
    Silence quiet;
    ASSERT_TRUE(ScanToEnd());
  }
  ASSERT_EQ(scantest::ResultRows().size(), 1u);
  ToggleRow(0);
  char* canonical = realpath(TreePath().c_str(), nullptr);
  ASSERT_NE(canonical, nullptr);
  const std::string tree = canonical;
  free(canonical);
  const std::set<std::string> fdsBefore = OpenFds();
  const std::vector<std::string> filesBefore = scantest::ProgramTempFiles();

  gtk_button_clicked(GTK_BUTTON(CureButton));
  EXPECT_EQ(ScannerPid, 0);
  EXPECT_FALSE(Cureing);
  EXPECT_EQ(NewTempFiles(filesBefore), std::vector<std::string>());
  guitest::Drain();
  EXPECT_EQ(StatusBarText(), "Could not start the scanner: the target name \"" + tree +
                                 "/evil\\nname.exe\" holds a line break");
  EXPECT_EQ(OpenFds(), fdsBefore);
  ExpectIdle("", "");
  EXPECT_EQ(scantest::ResultRows().at(0).status, "infected with Vt.Gui.Plain");
  EXPECT_FALSE(guitest::WaitFor([this] { return ScannerRuns().size() > 1; },
                                std::chrono::milliseconds(500)));
  ExpectNextScanWorks();
}

}  // namespace
}  // namespace faulttest

// The start-up order, the whole program's run in this process with its
// window closed the two ways a user closes it, and the program started as
// a process of its own without its data.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "MainWindowFixture.h"
#include "ProgramRun.h"
#include "app/MainWindow.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using apptest::ExpectLog;

class StartupOrderTest : public apptest::MainWindowTest {
 protected:
  // The start-up that follows loading the description, as main() runs it.
  void InitMainWindow() {
    ASSERT_NE(main_window_, nullptr);
    Init(*main_window_);
    guitest::Drain();
  }
};

// The settings are read before the window's parts take their state: the
// check box starts as the user's file says, not as the interface file does.
TEST_F(StartupOrderTest, SettingsFileDecidesTheInitialStateOfScanSubDirs) {
  for (bool scan_subdirs : {false, true}) {
    WriteSettings([&](ConfHolder& conf) { conf.SetValueB("ScanSubDirectories", scan_subdirs); });
    getMainConf() = ConfHolder();
    ASSERT_NE(LoadMainWindow(), nullptr);
    InitMainWindow();
    EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget("ScanSubDirs"))), scan_subdirs);
    EXPECT_EQ(getMainConf().GetValueB("ScanSubDirectories"), scan_subdirs);
    EXPECT_EQ(ScanSubDirs, Widget("ScanSubDirs"));
    gtk_widget_destroy(VantorScannerMainWindow);
    guitest::Drain();
  }
}

TEST_F(StartupOrderTest, WindowPartsAreFoundAndTheWorkspaceIsMade) {
  ASSERT_NE(LoadMainWindow(), nullptr);
  InitMainWindow();
  EXPECT_EQ(VantorScannerMainWindow, Widget("VantorScannerMainWindow"));
  EXPECT_EQ(sb_label, Widget("sb_label"));
  EXPECT_TRUE(GTK_IS_STATUSBAR(sb_label));
  EXPECT_EQ(StartButton, Widget("StartButton"));
  EXPECT_EQ(ProgressBar, Widget("ProgressBar"));
  EXPECT_FALSE(gtk_widget_get_visible(ProgressBar)) << "shown only while a scan runs";
  EXPECT_EQ(AdvancedOpt, Widget("AdvancedOpt"));
  // Without a settings file of the user's, start-up made one.
  struct stat st;
  EXPECT_EQ(stat(SettingsFile().c_str(), &st), 0) << SettingsFile();
}

using apptest::ProgramRunTest;

TEST_F(ProgramRunTest, ClosingSavesTheSettingsOnlyWhenAutoSaveIsOn) {
  struct Case {
    bool auto_save;
    Close how;
  } cases[] = {
      {true, Close::kWindowFrame},
      {false, Close::kWindowFrame},
      {true, Close::kQuitItem},
      {false, Close::kQuitItem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.auto_save ? "auto-save" : "no auto-save") +
                 (c.how == Close::kWindowFrame ? ", window frame" : ", Quit"));
    WriteSettings([&](ConfHolder& conf) {
      conf.SetValueB("GUI_AutoSaveSettingsAtExit", c.auto_save);
      conf.SetValueB("ScanSubDirectories", true);
    });
    const std::string before = apptest::ReadFile(SettingsFile());
    getMainConf() = ConfHolder();
    // The user unticks the box; only an auto-save keeps that.
    Run run{c.how, [] { gtk_button_clicked(GTK_BUTTON(ScanSubDirs)); }};
    EXPECT_EQ(RunProgram(run), 0);
    EXPECT_TRUE(run.closed);
    ASSERT_FALSE(run.timed_out) << "the main loop did not end with the window";
    EXPECT_EQ(VantorScannerMainWindow, nullptr);
    if (c.auto_save) {
      ConfHolder saved;
      ASSERT_TRUE(saved.SetAllVariablesFromIniFile(SettingsFile().c_str()));
      EXPECT_FALSE(saved.GetValueB("ScanSubDirectories"));
    } else {
      EXPECT_EQ(apptest::ReadFile(SettingsFile()), before);
    }
  }
}

TEST_F(ProgramRunTest, StartsWithoutItsIcons) {
  guitest::ChangeInstallation(
      [&](Installation& i) { i.iconDir = home_->path() + "/no-icons-here"; });
  Run run{Close::kWindowFrame, nullptr};
  EXPECT_EQ(RunProgram(run), 0);
  EXPECT_TRUE(run.closed);
  EXPECT_FALSE(run.timed_out);
}

// Without its window the program would wait for ever; it says why and ends.
TEST_F(ProgramRunTest, MissingMainDescriptionEndsWithAMessage) {
  const std::string missing = home_->path() + "/no-data";
  guitest::ChangeInstallation([&](Installation& i) { i.gladeDir = missing; });
  ExpectLog libglade("could not find glade file");
  Run run{Close::kWindowFrame, nullptr};
  ::testing::internal::CaptureStderr();
  const int status = RunProgram(run);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(run.closed);
  EXPECT_NE(
      err.find("cannot load the main window from " + missing + "/VantorScannerMainWindow.glade"),
      std::string::npos)
      << err;
}

// The built program, as a process of its own. This build installs nothing,
// so its data directory is missing unless an installation is present.
TEST(ProgramProcessTest, WithoutItsDataDirectoryTheProgramEndsAtOnceWithStatus1) {
  struct stat st;
  if (stat(paths::DataDir, &st) == 0) GTEST_SKIP() << paths::DataDir << " is installed here";
  apptest::TempDir home;
  const std::string err_file = home.path() + "/stderr";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("HOME", home.path().c_str(), 1);
    FILE* err = freopen(err_file.c_str(), "w", stderr);
    if (!err) _exit(126);
    execl(VT_PROGRAM, "VantorGUI_Unix", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  const bool ended = guitest::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                      std::chrono::seconds(20));
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the program kept running without a window";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = apptest::ReadFile(err_file);
  EXPECT_NE(err.find(std::string("cannot load the main window from ") + paths::DataDir +
                     "/VantorScannerMainWindow.glade"),
            std::string::npos)
      << err;
}

}  // namespace

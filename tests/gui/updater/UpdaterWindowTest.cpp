// The updater window as a process owner: the updater's start (no
// arguments, no inherited descriptors, a group of its own), Stop with the
// whole group, closing the window with its frame, one run at a time.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>

#include "config/InstallPaths.h"
#include "config/Installation.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/updater/UpdaterFixture.h"
#include "tests/support/Files.h"
#include "updater/UpdaterWindow.h"

namespace updatertest {
namespace {

using namespace std::chrono_literals;
using testsupport::Exists;

TEST_F(StandinUpdaterTest, StopLeavesNothingOfTheUpdatersGroup) {
  setenv("VT_UPDATER_SECONDS", "60", 1);
  const pid_t group = StartStandin();
  ASSERT_GT(group, 0);
  ASSERT_FALSE(LiveMembers(group).empty());
  gtk_button_clicked(GTK_BUTTON(Widget("StopUpdaterButton")));
  EXPECT_TRUE(guitest::WaitFor([group] { return LiveMembers(group).empty(); }));
  EXPECT_TRUE(guitest::WaitFor([this] { return Recorded("stopped", "event") == "stopped"; }))
      << "the updater was told to stop";
  EXPECT_TRUE(guitest::WaitFor([group] { return kill(-group, 0) != 0; }))
      << "the group is gone once the leader is reaped";
}

TEST_F(UpdaterTest, TheUpdaterProgramComesFromTheInstallation) {
  EXPECT_EQ(TheInstallation().updater, paths::UpdaterProgram);
}

TEST_F(UpdaterTest, TheWindowShowsWhileTheUpdaterRuns) {
  Updater("sleep 30");
  ASSERT_GT(Start(), 0);
  GtkWidget* window = wd;
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(window));
  EXPECT_STREQ(glade_get_widget_name(window), "UpdaterWndow");
  EXPECT_TRUE(gtk_widget_get_visible(Widget("StopUpdaterButton")));
  EXPECT_TRUE(gtk_widget_get_visible(Widget("UpdaterProgressBar")));
  EXPECT_FALSE(gtk_widget_get_visible(Widget("UpdaterCloseButton")));
  EXPECT_FALSE(gtk_widget_get_visible(Widget("UpdaterResultBox")));
  gtk_button_clicked(GTK_BUTTON(Widget("StopUpdaterButton")));
}

TEST_F(UpdaterTest, StopEndsTheWholeGroupAndSaysSo) {
  // A child that ignores SIGTERM too: only the SIGKILL after the grace
  // time reaches it. Stop waits until it ignores the signal (it says so
  // in a file): a loaded machine can leave it forked but not there yet.
  const std::string ignoring = dir_ + "/ignoring";
  Updater("sleep 60 &\n(trap '' TERM; : > '" + ignoring + "'; sleep 60) &\nsleep 60");
  const pid_t group = Start();
  ASSERT_GT(group, 0);
  ASSERT_TRUE(guitest::WaitFor([&ignoring, group] {
    return access(ignoring.c_str(), F_OK) == 0 && LiveMembers(group).size() >= 3;
  }));
  GtkWidget* window = wd;
  const auto stopped = std::chrono::steady_clock::now();
  gtk_button_clicked(GTK_BUTTON(Widget("StopUpdaterButton")));
  EXPECT_EQ(wd, window) << "the window stays to say how the run ended";
  EXPECT_FALSE(gtk_widget_is_sensitive(Widget("StopUpdaterButton"))) << "Stop was pressed";
  EXPECT_TRUE(guitest::WaitFor([group] { return LiveMembers(group).empty(); }, 10s))
      << "left running: " << ::testing::PrintToString(LiveMembers(group));
  EXPECT_GE(std::chrono::steady_clock::now() - stopped,
            std::chrono::milliseconds(updater::kStopGraceMs) - 100ms)
      << "the TERM-ignoring child lasted until the SIGKILL";
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(Title(), "Update stopped");
  EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
}

TEST_F(UpdaterTest, ClosingTheWindowWithItsFrameLetsTheUpdaterFinish) {
  Updater("sleep 1\necho done > '" + dir_ + "/finished'");
  const pid_t group = Start();
  ASSERT_GT(group, 0);
  guitest::CloseWithFrame(wd);
  guitest::Drain();
  EXPECT_EQ(wd, nullptr) << "the frame closed the window";
  EXPECT_FALSE(LiveMembers(group).empty()) << "the updater goes on";
  EXPECT_TRUE(guitest::WaitFor([this] { return Exists(dir_ + "/finished"); }));
  EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
  EXPECT_EQ(wd, nullptr) << "its end opens no window";
}

TEST_F(UpdaterTest, UpdateWhileTheWindowIsOpenBringsItBackInsteadOfASecondRun) {
  Updater("sleep 30");
  ASSERT_GT(Start(), 0);
  GtkWidget* first = wd;
  const pthread_t firstThread = tid;
  for (const bool stopping : {false, true}) {
    SCOPED_TRACE(stopping ? "while it stops" : "while it runs");
    if (stopping) gtk_button_clicked(GTK_BUTTON(Widget("StopUpdaterButton")));
    on_UpdateButton_clicked(nullptr, nullptr);
    guitest::Drain();
    EXPECT_EQ(wd, first) << "no second window";
    EXPECT_EQ(tid, firstThread) << "no second thread";
  }
}

TEST_F(UpdaterTest, UpdateAfterAResultStartsANewRun) {
  Updater("exit 1");
  const pid_t first = Start();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitForResult());
  ASSERT_EQ(Title(), "Update failed");
  bool destroyed = false;
  g_signal_connect(wd, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &destroyed);
  unlink(record_.c_str());
  Updater("sleep 30");
  const pid_t second = Start();
  ASSERT_GT(second, 0);
  EXPECT_NE(second, first) << "a new updater";
  EXPECT_FALSE(LiveMembers(second).empty());
  EXPECT_TRUE(destroyed) << "the result's window made way for the new run";
  EXPECT_NE(wd, nullptr);
  EXPECT_FALSE(gtk_widget_get_visible(Widget("UpdaterResultBox")));
  gtk_button_clicked(GTK_BUTTON(Widget("StopUpdaterButton")));
}

TEST_F(UpdaterTest, EachRunActsOnItsOwnWindow) {
  // The first run's updater ignores SIGTERM, so after Stop it lasts until
  // the SIGKILL; its window is closed and a second run starts meanwhile.
  // The first one's end leaves the second's window alone, and the
  // second's Stop ends only its own group.
  const std::string ready = dir_ + "/ignores-term";
  Updater("trap '' TERM\n: > '" + ready + "'\nsleep 30");
  const pid_t firstGroup = Start();
  ASSERT_GT(firstGroup, 0);
  ASSERT_TRUE(guitest::WaitFor([&ready] { return Exists(ready); }));
  gtk_button_clicked(GTK_BUTTON(Widget("StopUpdaterButton")));
  guitest::CloseWithFrame(wd);
  guitest::Drain();
  ASSERT_EQ(wd, nullptr);
  ASSERT_FALSE(LiveMembers(firstGroup).empty()) << "still within its grace time";
  unlink(record_.c_str());
  Updater("sleep 30");
  const pid_t secondGroup = Start();
  ASSERT_GT(secondGroup, 0);
  ASSERT_NE(firstGroup, secondGroup);
  GtkWidget* second = wd;
  // Reaped: the first run has finished, its end handled on the main loop.
  EXPECT_TRUE(guitest::WaitFor([firstGroup] { return kill(-firstGroup, 0) != 0; }, 10s));
  EXPECT_EQ(wd, second) << "the first run's end left the second's window alone";
  EXPECT_FALSE(gtk_widget_get_visible(Widget("UpdaterResultBox"))) << "and told it nothing";
  EXPECT_FALSE(LiveMembers(secondGroup).empty());
  gtk_button_clicked(GTK_BUTTON(Widget("StopUpdaterButton")));
  EXPECT_TRUE(guitest::WaitFor([secondGroup] { return LiveMembers(secondGroup).empty(); }));
}

// Closing the window with its frame leaves the updater working; pressing
// Update again must not start a second one beside it, but give the one
// that works its window back, so that it can be stopped and its end is
// told in that window.
TEST_F(UpdaterTest, UpdateAfterTheFrameClosedTheWindowTakesTheWorkingUpdaterBack) {
  guitest::ChangeInstallation([](Installation& i) { i.updaterResultShowMs = 200; });
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "ends by itself");
    unlink(record_.c_str());
    unlink((dir_ + "/go").c_str());
    // Without Stop, the updater ends once the test lets it.
    Updater("while [ ! -e '" + dir_ + "/go' ]; do sleep 0.05; done");
    const pid_t group = Start();
    ASSERT_GT(group, 0);
    const pthread_t firstThread = tid;
    guitest::CloseWithFrame(wd);
    guitest::Drain();
    ASSERT_EQ(wd, nullptr);
    ASSERT_FALSE(LiveMembers(group).empty());

    on_UpdateButton_clicked(nullptr, nullptr);
    GtkWidget* again = wd;
    ASSERT_NE(again, nullptr) << "a window for the updater that works";
    EXPECT_TRUE(gtk_widget_get_visible(again));
    EXPECT_EQ(tid, firstThread) << "no second run";
    // A second updater would have been forked by now.
    EXPECT_EQ(StartedGroups(), std::set<pid_t>{group}) << "no second updater";
    if (stop) {
      gtk_button_clicked(GTK_BUTTON(Widget("StopUpdaterButton")));
      EXPECT_TRUE(guitest::WaitFor([group] { return LiveMembers(group).empty(); }, 10s))
          << "Stop in the new window ended the first updater";
      ASSERT_TRUE(WaitForResult());
      EXPECT_EQ(Title(), "Update stopped");
    } else {
      std::ofstream(dir_ + "/go") << "go\n";
      ASSERT_TRUE(WaitForResult()) << "the updater's end is told in the new window";
      EXPECT_EQ(wd, again);
      EXPECT_EQ(Title(), "Update finished");
      EXPECT_TRUE(LiveMembers(group).empty());
    }
    EXPECT_TRUE(guitest::WaitFor([] { return wd == nullptr; })) << "and it closes after a moment";
    EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
  }
}

TEST_F(UpdaterTest, TheUpdaterInheritsNoDescriptorButTheStandardOnes) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);  // not close-on-exec
  Updater("[ -e /proc/$$/fd/" + std::to_string(fds[1]) + " ] && echo open > '" + dir_ +
          "/leak'; exit 0");
  ASSERT_GT(Start(), 0);
  EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
  EXPECT_FALSE(Exists(dir_ + "/leak"));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace updatertest

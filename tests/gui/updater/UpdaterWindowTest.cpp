// The updater window: a run that ends by itself, Stop with the updater's
// whole process group, closing the window with its frame, and the start
// of the updater (no arguments, no inherited descriptors).
#include <dirent.h>
#include <glade/glade.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/InstallPaths.h"
#include "common/Record.h"
#include "filetypes/DataDir.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/Files.h"
#include "updater/UpdaterWindow.h"

namespace {

using namespace std::chrono_literals;

using testsupport::Exists;
using testsupport::ReadFile;

// Writes a program file of `text` with `mode` and returns its path.
std::string Program(const std::string& path, const std::string& text, mode_t mode = 0755) {
  EXPECT_TRUE(testsupport::WriteFile(path, text)) << path;
  chmod(path.c_str(), mode);
  return path;
}

// A process that has not ended (zombies have), as /proc tells it.
struct LiveProcess {
  pid_t pid;
  long ppid;
  long group;
};

std::vector<LiveProcess> LiveProcesses() {
  std::vector<LiveProcess> live;
  DIR* proc = opendir("/proc");
  if (!proc) return live;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string stat = ReadFile("/proc/" + std::string(entry->d_name) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    long ppid = 0, group = 0;
    rest >> state >> ppid >> group;
    if (state != 'Z' && state != 'X') live.push_back({pid, ppid, group});
  }
  closedir(proc);
  return live;
}

// The processes of group `pgid` that have not ended.
std::set<pid_t> LiveMembers(pid_t pgid) {
  std::set<pid_t> members;
  for (const LiveProcess& p : LiveProcesses()) {
    if (p.group == pgid) members.insert(p.pid);
  }
  return members;
}

// The live children of this process that lead a process group of their
// own: the updaters it started.
std::set<pid_t> StartedGroups() {
  std::set<pid_t> leaders;
  for (const LiveProcess& p : LiveProcesses()) {
    if (p.ppid == getpid() && p.group == p.pid) leaders.insert(p.pid);
  }
  return leaders;
}

class UpdaterWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vt-updater-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    datadir::SetGladeDir(std::string(VT_SOURCE_DATA_DIR) + "/glade");
    savedProgram_ = updater::UpdaterProgram;
    record_ = dir_ + "/record";
  }

  void TearDown() override {
    if (wd) gtk_widget_destroy(wd);
    guitest::Drain();
    // Whatever a failed test left running of the groups it started.
    for (pid_t group : groups_) kill(-group, SIGKILL);
    guitest::WaitFor([] { return !updater::AnyRunActive(); }, 10s);
    updater::UpdaterProgram = savedProgram_;
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // An updater that notes its pid and group, then runs `body`.
  void Updater(const std::string& body) {
    updater::UpdaterProgram =
        Program(dir_ + "/updater",
                "#!/bin/sh\n"
                "echo \"$$ $(cut -d' ' -f5 /proc/$$/stat) $#\" > '" + record_ + ".part'\n"
                "mv '" + record_ + ".part' '" + record_ + "'\n" + body + "\n");
  }

  // Presses the update button; returns the updater's group once it runs.
  pid_t Start() {
    on_UpdateButton_clicked(nullptr, nullptr);
    EXPECT_NE(wd, nullptr);
    EXPECT_TRUE(guitest::WaitFor([this] { return Exists(record_); }));
    std::istringstream in(ReadFile(record_));
    pid_t pid = 0, group = 0;
    int args = -1;
    in >> pid >> group >> args;
    EXPECT_EQ(pid, group) << "the updater leads a group of its own";
    EXPECT_EQ(args, 0) << "the updater gets no arguments";
    if (group > 0) groups_.push_back(group);
    return group;
  }

  GtkWidget* StopButton(GtkWidget* window) {
    return glade_xml_get_widget(glade_get_widget_tree(window), "StopUpdaterButton");
  }

  std::string dir_;
  std::string record_;
  std::string savedProgram_;
  std::vector<pid_t> groups_;
};

// The stand-in updater of the installation, with a mirror and bases
// folder of the test's own and its records in another.
class StandinUpdaterTest : public UpdaterWindowTest {
 protected:
  void SetUp() override {
    UpdaterWindowTest::SetUp();
    for (const char* sub : {"/logs", "/mirror", "/bases"}) {
      ASSERT_EQ(mkdir((dir_ + sub).c_str(), 0755), 0);
    }
    setenv("VT_STANDIN_LOG_DIR", (dir_ + "/logs").c_str(), 1);
    setenv("VT_UPDATER_MIRROR", (dir_ + "/mirror").c_str(), 1);
    setenv("VT_UPDATER_BASES", (dir_ + "/bases").c_str(), 1);
    updater::UpdaterProgram = VT_STANDIN_UPDATER;
  }
  void TearDown() override {
    UpdaterWindowTest::TearDown();
    for (const char* name :
         {"VT_STANDIN_LOG_DIR", "VT_UPDATER_MIRROR", "VT_UPDATER_BASES", "VT_UPDATER_SECONDS"}) {
      unsetenv(name);
    }
  }
  // The value of `key` in the records of the stand-in with event `event`.
  std::string Recorded(const std::string& event, const std::string& key) {
    std::istringstream lines(ReadFile(dir_ + "/logs/updater.log"));
    for (std::string line; std::getline(lines, line);) {
      const standin::Fields record = standin::ParseRecord(line);
      std::string found, kind;
      for (const auto& [k, v] : record) {
        if (k == "event") kind = v;
        if (k == key) found = v;
      }
      if (kind == event) return found;
    }
    return "";
  }
  // Starts a run and waits until the stand-in has recorded its start.
  pid_t StartStandin() {
    on_UpdateButton_clicked(nullptr, nullptr);
    EXPECT_NE(wd, nullptr);
    EXPECT_TRUE(guitest::WaitFor([this] { return !Recorded("start", "pid").empty(); }));
    const pid_t pid = static_cast<pid_t>(std::atoi(Recorded("start", "pid").c_str()));
    EXPECT_EQ(Recorded("start", "pgid"), Recorded("start", "pid"));
    EXPECT_EQ(Recorded("start", "argc"), "1") << "no arguments";
    if (pid > 0) groups_.push_back(pid);
    return pid;
  }
};

TEST_F(StandinUpdaterTest, ARunThatEndsByItselfClosesItsWindow) {
  setenv("VT_UPDATER_SECONDS", "1", 1);
  const pid_t group = StartStandin();
  ASSERT_GT(group, 0);
  EXPECT_NE(wd, nullptr) << "the window stays while the updater works";
  EXPECT_TRUE(guitest::WaitFor([] { return wd == nullptr; }));
  EXPECT_EQ(Recorded("end", "event"), "end");
  EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
  EXPECT_TRUE(LiveMembers(group).empty());
}

TEST_F(StandinUpdaterTest, StopLeavesNothingOfTheUpdatersGroup) {
  setenv("VT_UPDATER_SECONDS", "60", 1);
  const pid_t group = StartStandin();
  ASSERT_GT(group, 0);
  ASSERT_FALSE(LiveMembers(group).empty());
  gtk_button_clicked(GTK_BUTTON(StopButton(wd)));
  EXPECT_EQ(wd, nullptr);
  EXPECT_TRUE(guitest::WaitFor([group] { return LiveMembers(group).empty(); }));
  EXPECT_TRUE(guitest::WaitFor([this] { return Recorded("stopped", "event") == "stopped"; }))
      << "the updater was told to stop";
  EXPECT_TRUE(guitest::WaitFor([group] { return kill(-group, 0) != 0; }))
      << "the group is gone once the leader is reaped";
}

TEST_F(UpdaterWindowTest, TheUpdaterProgramComesFromTheInstallation) {
  EXPECT_EQ(savedProgram_, paths::UpdaterProgram);
}

TEST_F(UpdaterWindowTest, ARunThatEndsByItselfClosesItsWindow) {
  Updater("exit 3");
  const pid_t group = Start();
  ASSERT_GT(group, 0);
  EXPECT_TRUE(guitest::WaitFor([] { return wd == nullptr; })) << "the window closes";
  EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
  EXPECT_TRUE(LiveMembers(group).empty());
  EXPECT_NE(tid, static_cast<pthread_t>(0));
}

TEST_F(UpdaterWindowTest, TheWindowShowsWhileTheUpdaterRuns) {
  Updater("sleep 30");
  ASSERT_GT(Start(), 0);
  GtkWidget* window = wd;
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(window));
  EXPECT_STREQ(glade_get_widget_name(window), "UpdaterWndow");
  gtk_button_clicked(GTK_BUTTON(StopButton(window)));
}

TEST_F(UpdaterWindowTest, StopEndsTheWholeGroupAndClosesTheWindow) {
  // A child that ignores SIGTERM too: only the SIGKILL after the grace
  // time reaches it.
  Updater("sleep 60 &\n(trap '' TERM; sleep 60) &\nsleep 60");
  const pid_t group = Start();
  ASSERT_GT(group, 0);
  ASSERT_TRUE(guitest::WaitFor([group] { return LiveMembers(group).size() >= 3; }));
  GtkWidget* window = wd;
  const auto stopped = std::chrono::steady_clock::now();
  gtk_button_clicked(GTK_BUTTON(StopButton(window)));
  EXPECT_EQ(wd, nullptr) << "Stop closes the window at once";
  EXPECT_TRUE(guitest::WaitFor([group] { return LiveMembers(group).empty(); }, 10s))
      << "left running: " << ::testing::PrintToString(LiveMembers(group));
  EXPECT_GE(std::chrono::steady_clock::now() - stopped,
            std::chrono::milliseconds(updater::kStopGraceMs) - 100ms)
      << "the TERM-ignoring child lasted until the SIGKILL";
  EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
}

TEST_F(UpdaterWindowTest, ClosingTheWindowWithItsFrameLetsTheUpdaterFinish) {
  Updater("sleep 1\necho done > '" + dir_ + "/finished'");
  const pid_t group = Start();
  ASSERT_GT(group, 0);
  GtkWidget* window = wd;
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(window->window));
  gtk_main_do_event(event);
  gdk_event_free(event);
  guitest::Drain();
  EXPECT_EQ(wd, nullptr) << "the frame closed the window";
  EXPECT_FALSE(LiveMembers(group).empty()) << "the updater goes on";
  EXPECT_TRUE(guitest::WaitFor([this] { return Exists(dir_ + "/finished"); }));
  EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
}

TEST_F(UpdaterWindowTest, UpdateWhileTheWindowIsOpenBringsItBackInsteadOfASecondRun) {
  Updater("sleep 30");
  ASSERT_GT(Start(), 0);
  GtkWidget* first = wd;
  const pthread_t firstThread = tid;
  on_UpdateButton_clicked(nullptr, nullptr);
  guitest::Drain();
  EXPECT_EQ(wd, first) << "no second window";
  EXPECT_EQ(tid, firstThread) << "no second thread";
  gtk_button_clicked(GTK_BUTTON(StopButton(first)));
}

TEST_F(UpdaterWindowTest, EachRunActsOnItsOwnWindow) {
  // The first run's updater ignores SIGTERM, so after Stop it lasts until
  // the SIGKILL; a second run starts meanwhile. The first one's end leaves
  // the second's window alone, and the second's Stop ends only its own group.
  const std::string ready = dir_ + "/ignores-term";
  Updater("trap '' TERM\n: > '" + ready + "'\nsleep 30");
  const pid_t firstGroup = Start();
  ASSERT_GT(firstGroup, 0);
  ASSERT_TRUE(guitest::WaitFor([&ready] { return Exists(ready); }));
  gtk_button_clicked(GTK_BUTTON(StopButton(wd)));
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
  EXPECT_EQ(wd, second) << "the first run's end closed only its own window";
  EXPECT_FALSE(LiveMembers(secondGroup).empty());
  gtk_button_clicked(GTK_BUTTON(StopButton(second)));
  EXPECT_TRUE(guitest::WaitFor([secondGroup] { return LiveMembers(secondGroup).empty(); }));
}

// Closing the window with its frame leaves the updater working; pressing
// Update again must not start a second one beside it, but give the one
// that works its window back, so that it can be stopped and its end closes
// that window.
TEST_F(UpdaterWindowTest, UpdateAfterTheFrameClosedTheWindowTakesTheWorkingUpdaterBack) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "ends by itself");
    unlink(record_.c_str());
    unlink((dir_ + "/go").c_str());
    // Without Stop, the updater ends once the test lets it.
    Updater("while [ ! -e '" + dir_ + "/go' ]; do sleep 0.05; done");
    const pid_t group = Start();
    ASSERT_GT(group, 0);
    const pthread_t firstThread = tid;
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(wd->window));
    gtk_main_do_event(event);
    gdk_event_free(event);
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
      gtk_button_clicked(GTK_BUTTON(StopButton(again)));
      EXPECT_EQ(wd, nullptr);
      EXPECT_TRUE(guitest::WaitFor([group] { return LiveMembers(group).empty(); }, 10s))
          << "Stop in the new window ended the first updater";
    } else {
      std::ofstream(dir_ + "/go") << "go\n";
      EXPECT_TRUE(guitest::WaitFor([] { return wd == nullptr; }))
          << "the updater's end closed the new window";
      EXPECT_TRUE(LiveMembers(group).empty());
    }
    EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
  }
}

// Whatever keeps the updater from running, or however it fails, the run
// ends by itself and its window closes; nothing is left running.
TEST_F(UpdaterWindowTest, UpdatersThatCannotRunOrFailCloseTheirWindow) {
  const std::string dir = dir_;
  const struct {
    const char* what;
    std::function<std::string()> make;  // returns the updater's path
  } cases[] = {
      {"missing", [dir] { return dir + "/no-such-updater"; }},
      {"a folder",
       [dir] {
         mkdir((dir + "/folder").c_str(), 0755);
         return dir + "/folder";
       }},
      {"not executable", [dir] { return Program(dir + "/plain", "#!/bin/sh\nexit 0\n", 0644); }},
      {"missing interpreter",
       [dir] { return Program(dir + "/nointerp", "#!/no/such/interpreter\nexit 0\n"); }},
      {"empty executable", [dir] { return Program(dir + "/empty", ""); }},
      {"exits with 1",
       [dir] { return Program(dir + "/fails", "#!/bin/sh\necho failing >&2\nexit 1\n"); }},
      {"killed by a signal",
       [dir] { return Program(dir + "/crashes", "#!/bin/sh\nkill -SEGV $$\nsleep 30\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    updater::UpdaterProgram = c.make();
    ::testing::internal::CaptureStderr();
    on_UpdateButton_clicked(nullptr, nullptr);
    EXPECT_NE(wd, nullptr) << "the window shows first";
    EXPECT_TRUE(guitest::WaitFor([] { return wd == nullptr; })) << "the window closes";
    EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
    ::testing::internal::GetCapturedStderr();
  }
}

TEST_F(UpdaterWindowTest, AMissingUpdaterClosesTheWindowAtOnce) {
  updater::UpdaterProgram = dir_ + "/no-such-updater";
  on_UpdateButton_clicked(nullptr, nullptr);
  EXPECT_TRUE(guitest::WaitFor([] { return wd == nullptr; }));
  EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
}

TEST_F(UpdaterWindowTest, TheUpdaterInheritsNoDescriptorButTheStandardOnes) {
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

#include "tests/gui/updater/UpdaterFixture.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "common/Record.h"
#include "options/OptionsDialog.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/Files.h"
#include "updater/UpdaterWindow.h"

namespace updatertest {

namespace {

using namespace std::chrono_literals;
using testsupport::Exists;
using testsupport::ReadFile;

// A process that has not ended (zombies have), as /proc tells it.
struct LiveProcess {
  pid_t pid;
  long ppid;
  // The process group id, which equals the pid for the leader of a group.
  long group;
};

// Takes a snapshot of /proc. If /proc cannot be opened the list is empty, which callers cannot
// tell from no processes.
std::vector<LiveProcess> LiveProcesses() {
  std::vector<LiveProcess> live;
  DIR* proc = opendir("/proc");
  if (!proc) return live;
  while (const dirent* entry = readdir(proc)) {
    // atoi gives 0 for names that do not start with a number, such as "self" or "..", so they are
    // skipped.
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string stat = ReadFile("/proc/" + std::string(entry->d_name) + "/stat");
    // The command name stands in parentheses and may itself hold blanks or a ')', so the fields
    // are counted from the last one. From "12 (a) b) S 1 12" the rest is "S 1 12": state, parent,
    // group. A text without ')' is skipped.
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

std::string Text(GtkWidget* label) {
  return label ? gtk_label_get_text(GTK_LABEL(label)) : "";
}

}  // namespace

std::string Program(const std::string& path, const std::string& text, mode_t mode) {
  EXPECT_TRUE(testsupport::WriteFile(path, text)) << path;
  // Sets the mode after writing, so the umask has no part in it.
  chmod(path.c_str(), mode);
  return path;
}

std::set<pid_t> LiveMembers(pid_t pgid) {
  std::set<pid_t> members;
  for (const LiveProcess& p : LiveProcesses()) {
    if (p.group == pgid) members.insert(p.pid);
  }
  return members;
}

// A child that shares this process's group does not count; its group differs from its pid.
std::set<pid_t> StartedGroups() {
  std::set<pid_t> leaders;
  for (const LiveProcess& p : LiveProcesses()) {
    if (p.ppid == getpid() && p.group == p.pid) leaders.insert(p.pid);
  }
  return leaders;
}

void UpdaterTest::SetUp() {
  char name[] = "/tmp/vt-updater-XXXXXX";
  // mkdtemp replaces the X's in the array itself, so the name must be writable and is copied to
  // dir_ afterwards.
  ASSERT_NE(mkdtemp(name), nullptr);
  dir_ = name;
  // The global settings are saved before the changes below, since TearDown puts back what is saved
  // here.
  savedInstallation_ = TheInstallation();
  savedShowMs_ = TheInstallation().updaterResultShowMs;
  savedMain_ = getMainConf();
  savedOptions_ = OptionsConf;
  record_ = dir_ + "/record";
  settings_ = dir_ + "/vantor.ini";
  log_ = dir_ + "/updater.log";
  getMainConf().SetMyVantorIniFile(settings_);
  getMainConf().SetValueS("UD_LogFileName", log_);
  // Long enough that a result is still on screen when a test looks at it.
  guitest::ChangeInstallation([](Installation& i) { i.updaterResultShowMs = 60000; });
}

void UpdaterTest::TearDown() {
  if (wd) gtk_widget_destroy(wd);
  guitest::Drain();
  // Whatever a failed test left running of the groups it started.
  for (pid_t group : groups_) kill(-group, SIGKILL);
  // A run that ends still writes to the settings in force and their file, even without its window.
  // The settings and the folder are therefore given back only after this wait.
  guitest::WaitFor([] { return !updater::AnyRunActive(); }, 10s);
  SetInstallation(savedInstallation_);
  guitest::ChangeInstallation([&](Installation& i) { i.updaterResultShowMs = savedShowMs_; });
  getMainConf() = savedMain_;
  OptionsConf = savedOptions_;
  testsupport::RemoveTree(dir_);
}

void UpdaterTest::UseUpdater(const std::string& program) {
  guitest::ChangeInstallation([&program](Installation& i) { i.updater = program; });
}

void UpdaterTest::Updater(const std::string& body) {
  // The script writes one line with its pid, its group (field 5 of its stat) and its argument
  // count, such as "4711 4711 0". It goes to a .part file that is then renamed, so once the record
  // exists it is complete. The body runs after that.
  UseUpdater(Program(dir_ + "/updater",
                     "#!/bin/sh\n"
                     "echo \"$$ $(cut -d' ' -f5 /proc/$$/stat) $#\" > '" +
                         record_ +
                         ".part'\n"
                         "mv '" +
                         record_ + ".part' '" + record_ + "'\n" + body + "\n"));
}

// Waits for the record to exist. A test that starts a second run must therefore remove the old
// record first, or it would read the pid of the earlier one.
pid_t UpdaterTest::Start() {
  on_UpdateButton_clicked(nullptr, nullptr);
  EXPECT_NE(wd, nullptr);
  EXPECT_TRUE(guitest::WaitFor([this] { return Exists(record_); }));
  std::istringstream in(ReadFile(record_));
  pid_t pid = 0, group = 0;
  // Begins at -1, so an empty record fails the argument check below instead of passing as 0.
  int args = -1;
  in >> pid >> group >> args;
  EXPECT_EQ(pid, group) << "the updater leads a group of its own";
  EXPECT_EQ(args, 0) << "the updater gets no arguments";
  // Only positive groups are kept: TearDown signals -group, and a 0 there would mean the test's
  // own group.
  if (group > 0) groups_.push_back(group);
  return group;
}

GtkWidget* UpdaterTest::Widget(const char* name, GtkWidget* window) const {
  if (!window) window = wd;
  if (!window) return nullptr;
  return glade_xml_get_widget(glade_get_widget_tree(window), name);
}

bool UpdaterTest::WaitForResult() const {
  return guitest::WaitFor([this] {
    // Looked up again on each poll, because `wd` may turn null while waiting.
    GtkWidget* box = Widget("UpdaterResultBox");
    return box && gtk_widget_get_visible(box);
  });
}

std::string UpdaterTest::Title() const {
  return Text(Widget("UpdaterResultTitle"));
}

std::string UpdaterTest::Details() const {
  return Text(Widget("UpdaterResultLabel"));
}

std::string UpdaterTest::LogHeading() const {
  return Text(Widget("UpdaterLogLabel"));
}

std::string UpdaterTest::LogText() const {
  GtkWidget* view = Widget("UpdaterLogView");
  if (!view) return "";
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  // The returned text is a new allocation, so it is copied and then freed.
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  const std::string out = text ? text : "";
  g_free(text);
  return out;
}

std::string UpdaterTest::Icon() const {
  GtkWidget* icon = Widget("UpdaterResultIcon");
  // Gives no icon while the running icon is still visible, so a result icon counts only once it
  // has replaced that one.
  if (!icon || !gtk_widget_get_visible(icon) ||
      gtk_widget_get_visible(Widget("UpdaterRunningIcon"))) {
    return "";
  }
  gchar* stock = nullptr;
  // The name stays the image's property and must not be freed.
  gtk_image_get_stock(GTK_IMAGE(icon), &stock, nullptr);
  return stock ? stock : "";
}

void StandinUpdaterTest::SetUp() {
  // Must come first, since the folders and variables below are built from dir_ and log_.
  UpdaterTest::SetUp();
  for (const char* sub : {"/logs", "/mirror", "/bases"}) {
    ASSERT_EQ(mkdir((dir_ + sub).c_str(), 0755), 0);
  }
  setenv("VT_STANDIN_LOG_DIR", (dir_ + "/logs").c_str(), 1);
  setenv("VT_UPDATER_MIRROR", (dir_ + "/mirror").c_str(), 1);
  setenv("VT_UPDATER_BASES", (dir_ + "/bases").c_str(), 1);
  // The log file the settings in force name, as the installation's
  // updater would find it in the user's settings file.
  setenv("VT_UPDATER_LOG", log_.c_str(), 1);
  UseUpdater(VT_STANDIN_UPDATER);
}

void StandinUpdaterTest::TearDown() {
  UpdaterTest::TearDown();
  // The list also names variables that single tests set, so those tests need not clean up. They
  // are removed after the base has ended the runs.
  for (const char* name :
       {"VT_STANDIN_LOG_DIR", "VT_UPDATER_MIRROR", "VT_UPDATER_BASES", "VT_UPDATER_SECONDS",
        "VT_UPDATER_LOG", "VT_UPDATER_MODE", "VT_UPDATER_FAIL_REASON"}) {
    unsetenv(name);
  }
}

std::string StandinUpdaterTest::Recorded(const std::string& event, const std::string& key) const {
  std::istringstream lines(ReadFile(dir_ + "/logs/updater.log"));
  for (std::string line; std::getline(lines, line);) {
    const standin::Fields record = standin::ParseRecord(line);
    // Both values are gathered before deciding, because the event may stand after the key in a
    // record. The first record of the event decides, even if it lacks the key, and the result is
    // then empty.
    std::string found, kind;
    for (const auto& [k, v] : record) {
      if (k == "event") kind = v;
      if (k == key) found = v;
    }
    if (kind == event) return found;
  }
  return "";
}

pid_t StandinUpdaterTest::StartStandin() {
  on_UpdateButton_clicked(nullptr, nullptr);
  EXPECT_NE(wd, nullptr);
  EXPECT_TRUE(guitest::WaitFor([this] { return !Recorded("start", "pid").empty(); }));
  const pid_t pid = static_cast<pid_t>(std::atoi(Recorded("start", "pid").c_str()));
  EXPECT_EQ(Recorded("start", "pgid"), Recorded("start", "pid"));
  // argc counts the program name, so "1" means no arguments, where the shell's $# in Start gives
  // 0.
  EXPECT_EQ(Recorded("start", "argc"), "1") << "no arguments";
  if (pid > 0) groups_.push_back(pid);
  return pid;
}

}  // namespace updatertest

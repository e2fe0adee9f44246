/*
 * Builds a throwaway home for each test, runs the real updater program in it and gathers what the
 * run left. SetUp points HOME at the temporary folder before it writes settings, since the
 * settings' path and defaults follow HOME. A test then arranges databases and sources, calls
 * Start, may look at the live processes, and calls Finish, or does both through Update. The log
 * mark carries over from one run to the next, so each result holds only its own part of the log.
 * Finish lets go of the child, so anything that needs the running process must come before it.
 */
#include "UpdaterFixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "config/ConfHolder.h"
#include "core/Bases.h"

namespace vtupdate::test {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// A healthy run takes well under a second; freshclam's own waits (a
// retry, a timeout of a few seconds) stay far below this.
constexpr std::chrono::seconds kDeadline{120};

// lchown and lstat do not follow links. The databases linked into the user's folder lead to the
// system's copies, which must keep their owner for the test to show that an ordinary user's run
// leaves them alone.
void ChownTree(const std::string& path, uid_t uid, gid_t gid) {
  if (lchown(path.c_str(), uid, gid) != 0) return;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (DIR* d = opendir(path.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ChownTree(path + "/" + name, uid, gid);
    }
    closedir(d);
  }
}

pid_t ParentOf(const std::string& statFile) {
  // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
  const std::string stat = ReadFile(statFile);
  // The last parenthesis closes the name: "12 (a) b) S 7" gives the state S and the parent 7. A
  // text without one gives -1, which is no process's parent.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  long ppid = -1;
  rest >> state >> ppid;
  return static_cast<pid_t>(ppid);
}

}  // namespace

std::string NdbLine(const std::string& name) {
  const std::string marker = "VT-UPDATER-TEST:" + name;
  std::string hex;
  char two[3];
  // Taken as unsigned so that a byte above 0x7f prints as two digits and is not sign-extended. 'V'
  // becomes 56, and the array holds the two digits and the closing null.
  for (unsigned char c : marker) {
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return name + ":0:*:" + hex + "\n";
}

int SignatureLines(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) n += !line.empty() && line[0] != '#' ? 1 : 0;
  return n;
}

updater::Verdict UpdateRun::Verdict(bool stopRequested) const {
  updater::ProcessEnd end;
  // A negative status is how UpdateRun records an end by signal. The number of the signal is not
  // kept, so the value passed on is then just -1.
  end.how = status >= 0 ? updater::ProcessEnd::Exited : updater::ProcessEnd::Signalled;
  end.value = status;
  updater::RunLog runLog;
  runLog.text = log;
  return updater::Judge(end, stopRequested, runLog).verdict;
}

void UpdaterTest::SetUp() {
  const char* home = std::getenv("HOME");
  hadHome_ = home != nullptr;
  if (home) oldHome_ = home;
  // The settings' defaults are worked out from HOME.
  setenv("HOME", home_.path().c_str(), 1);
  // mkdir makes one level at a time, so the parent has to come first.
  for (const char* dir : {"/.vantor", "/.vantor/local-bases", "/.vantor/logs"}) {
    ASSERT_EQ(mkdir((home_.path() + dir).c_str(), 0755), 0) << dir;
  }
  Settings([this](ConfHolder& c) {
    c.GetValueV("GUI_OrigVirusBase") = {System() + "/*.ndb", System() + "/*.hdb"};
    c.SetValueI("UD_Timeout", 30);
  });
  // Marked last, so that the first run's log starts after everything done here.
  mark_ = updater::MarkLog(LogFile());
}

void UpdaterTest::TearDown() {
  child_.reset();
  // An unset HOME and an empty one are told apart, so the process gets back exactly what it had.
  if (hadHome_) {
    setenv("HOME", oldHome_.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

void UpdaterTest::Settings(const std::function<void(ConfHolder&)>& change) {
  ConfHolder conf;
  const std::string file = conf.GetMyVantorIniFile();
  struct stat st;
  // An existing file is read before the change, so calls add up: a test that sets a proxy login
  // keeps the timeout of 30 from SetUp. The first call finds no file and starts from the defaults.
  if (stat(file.c_str(), &st) == 0) {
    ASSERT_TRUE(conf.ReadIniFile(file));
  }
  change(conf);
  ASSERT_TRUE(conf.CreateIniFile(file, ConfHolder::PartAll));
}

void UpdaterTest::SystemDatabase(const std::string& name, const std::string& content, long age) {
  const std::string path = System() + "/" + name;
  ASSERT_TRUE(WriteFile(path, content));
  // The file is dated into the past, by default a day, so that a copy served with a date of a
  // minute ago counts as newer.
  const std::time_t when = std::time(nullptr) - age;
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_EQ(symlink(path.c_str(), (Bases() + "/" + name).c_str()), 0);
}

void UpdaterTest::WriteSources(const std::string& lines) {
  ASSERT_TRUE(WriteFile(SourcesFile(),
                        "# the test's sources\n"
                        "ExcludeDatabase main\nExcludeDatabase daily\nExcludeDatabase bytecode\n"
                        "MaxAttempts 1\n" +
                            lines));
}

standin::test::Child* UpdaterTest::Start(const std::map<std::string, std::string>& env) {
  standin::test::ChildOptions options;
  options.env = env;
  options.env["HOME"] = Home();
  options.env["XDG_RUNTIME_DIR"] = Runtime();
  options.env["LANG"] = "C";
  options.env["LC_ALL"] = "C";
  options.newProcessGroup = true;
  // A proxy of the machine would stand between freshclam and the test's server.
  for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                            "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"}) {
    // A proxy the test passes itself is kept, even an empty one.
    if (!env.count(proxy)) options.unset.push_back(proxy);
  }
  // Only root can become another user; anyone else already runs without root's rights. Home and
  // runtime folder change hands so that the run can write there, while the system's folder and the
  // sources stay with their owner.
  if (unprivileged_ && geteuid() == 0) {
    struct passwd* nobody = getpwnam("nobody");
    EXPECT_NE(nobody, nullptr);
    if (nobody) {
      ChownTree(Home(), nobody->pw_uid, nobody->pw_gid);
      ChownTree(Runtime(), nobody->pw_uid, nobody->pw_gid);
      options.unprivileged = true;
    }
  }
  child_ = std::make_unique<standin::test::Child>(
      std::vector<std::string>{VT_UPDATER_PROGRAM, "--sources=" + SourcesFile()}, options);
  return child_.get();
}

UpdateRun UpdaterTest::Finish() {
  UpdateRun run;
  EXPECT_TRUE(child_->Wait(kDeadline)) << "the updater did not end";
  run.status = child_->ExitStatus();
  run.out = child_->Out();
  run.err = child_->Err();
  // The log is read from the old mark before the mark moves on; the other way round this run's
  // lines would be lost.
  run.log = updater::ReadRunLog(LogFile(), mark_).text;
  run.lines = updater::ParseResultLines(run.log);
  mark_ = updater::MarkLog(LogFile());
  child_.reset();
  return run;
}

UpdateRun UpdaterTest::Update(const std::map<std::string, std::string>& env) {
  Start(env);
  return Finish();
}

std::vector<pid_t> UpdaterTest::FreshclamChildren() const {
  std::vector<pid_t> found;
  if (!child_) return found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Names such as "self" give 0 and are passed over, as is a name with anything after its
    // digits.
    if (pid <= 0 || *end != '\0') continue;
    const std::string dir = std::string("/proc/") + e->d_name;
    // Only direct children of the updater count, so another freshclam on the machine does not
    // disturb the tests.
    if (ParentOf(dir + "/stat") != child_->pid()) continue;
    std::string comm = ReadFile(dir + "/comm");
    if (comm == "freshclam\n") found.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return found;
}

void UpdaterTest::ExpectNoLeftovers() const {
  EXPECT_EQ(testsupport::ListDir(Runtime()), std::vector<std::string>{})
      << "the private folder of freshclam's configuration is left";
  for (const std::string& name : testsupport::ListDir(Bases())) {
    EXPECT_NE(name, ".vantor-update-stage");
    EXPECT_NE(name.compare(0, 4, "tmp."), 0) << "freshclam's temporary folder " << name;
  }
}

std::map<std::string, std::string> UpdaterTest::BasesNow() const {
  std::map<std::string, std::string> now;
  for (const std::string& name : testsupport::ListDir(Bases())) {
    // Lock files and folders are left out, so a comparison of two maps sees databases alone. The
    // prefix shows whether a link was replaced by a file of the user's own.
    if (!vtclam::IsClamDatabaseName(name)) continue;
    const std::string path = Bases() + "/" + name;
    const std::string target = testsupport::LinkTarget(path);
    now[name] = target.empty() ? "file: " + ReadFile(path) : "link: " + target;
  }
  return now;
}

}  // namespace vtupdate::test

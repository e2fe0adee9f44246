/*
 * Measures and limits what a faulty scan does to this process, and checks that the window recovers
 * from it. The timer probe, the muted output and the descriptor limit are scoped objects: each
 * changes the main loop or the process when built and undoes that when destroyed. Variables set
 * for the scanner are recorded by the fixture, which clears them before the scan that proves
 * recovery and again at the end of a test. The scanner's log in turn tells the fixture which
 * helper processes to end.
 */
#include "FaultWindow.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <map>
#include <sstream>

#include "app/StartControls.h"
#include "common/Record.h"
#include "config/ConfHolder.h"
#include "scan/ReportChannel.h"
#include "scan/ScanControl.h"
#include "scan/ScanRun.h"
#include "tests/gui/GuiTestSupport.h"
#include "widgets/Shell.h"

namespace faulttest {

namespace {

constexpr gint64 kTickMicros = 20 * 1000;

const char* const kFaultVariables[] = {"VT_SCANNER_CRASH", "VT_SCANNER_LEAVE_CHILD"};

std::string Link(const std::string& name) {
  char target[PATH_MAX];
  // readlink adds no NUL, so the returned length bounds the string; a link that cannot be read
  // gives an empty one.
  const ssize_t n = readlink(name.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

// Still running (a zombie that nobody reaped yet counts as gone).
bool Alive(pid_t pid) {
  std::istringstream stat(scantest::ReadFile("/proc/" + std::to_string(pid) + "/stat"));
  std::string pidField, comm, state;
  // The command name is in parentheses and has no blank for the stand-in.
  if (!(stat >> pidField >> comm >> state)) return false;
  return state != "Z" && state != "X";
}

}  // namespace

LatenessProbe::LatenessProbe() {
  due_ = g_get_monotonic_time() + kTickMicros;
  id_ = g_timeout_add(kTickMicros / 1000, Tick, this);
}

LatenessProbe::~LatenessProbe() {
  g_source_remove(id_);
}

// A blocked main loop runs no Tick, so due_ still holds the old time afterwards. Without a new
// one, a stop of 2 s begun right after a tick would count as about 1,980,000 us of lateness.
void LatenessProbe::Resume() {
  paused_ = false;
  due_ = g_get_monotonic_time() + kTickMicros;
}

gboolean LatenessProbe::Tick(gpointer data) {
  auto* self = static_cast<LatenessProbe*>(data);
  const gint64 now = g_get_monotonic_time();
  if (!self->paused_) {
    if (now - self->due_ > self->worst_) self->worst_ = now - self->due_;
    ++self->ticks_;
    if (TheScanRun().Channel().Yielding()) ++self->yielding_;
  }
  // Counted from this turn and not from the planned time, so one delay is not charged to the ticks
  // after it. It moves on while paused too.
  self->due_ = now + kTickMicros;
  return TRUE;
}

std::set<std::string> OpenFds() {
  std::set<std::string> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return fds;
  // The listing's own descriptor is closed before the return, so it is left out of the set.
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || std::atoi(name.c_str()) == own) continue;
    fds.insert(name + " -> " + Link("/proc/self/fd/" + name));
  }
  closedir(dir);
  return fds;
}

Silence::Silence() {
  // Text printed earlier must leave the buffer before the switch, or it would end in /dev/null.
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, STDOUT_FILENO);
  close(null);
}

Silence::~Silence() {
  // Text still buffered has to go to /dev/null; flushed after dup2, it would show up in the
  // restored output.
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
}

// With 0, 1, 2 and 5 open and a spare of 2, the fillers take 3 and 4 and the soft limit becomes 8,
// which leaves 6 and 7. ok_ stays false when a step fails.
DescriptorLimit::DescriptorLimit(int spare) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  savedSoft_ = limit.rlim_cur;
  int highest = -1;
  for (const std::string& fd : OpenFds()) highest = std::max(highest, std::atoi(fd.c_str()));
  for (int fd = 0; fd < highest; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) continue;
    // open returns the lowest free number, which is fd here because the loop has already filled
    // the holes below it.
    const int filler = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (filler < 0) return;
    fillers_.push_back(filler);
  }
  limit.rlim_cur = static_cast<rlim_t>(highest + 1 + spare);
  ok_ = setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

DescriptorLimit::~DescriptorLimit() {
  struct rlimit limit;
  // savedSoft_ is still 0 when the constructor could not read the limit, and then there is nothing
  // to restore.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && savedSoft_ != 0) {
    limit.rlim_cur = savedSoft_;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  for (int fd : fillers_) close(fd);
}

void FaultWindowTest::SetUp() {
  ScanWindowTest::SetUp();
  for (const char* name : kFaultVariables) unsetenv(name);
}

void FaultWindowTest::TearDown() {
  // The helpers the scanner left behind were started for this test: end
  // them, but only where the number still names the stand-in.
  for (pid_t pid : LeftChildren()) {
    if (Alive(pid) && Link("/proc/" + std::to_string(pid) + "/exe") == VT_STANDIN_SCANNER)
      kill(pid, SIGKILL);
  }
  for (pid_t pid : LeftChildren()) {
    if (!guitest::WaitFor([pid] { return !Alive(pid); }, std::chrono::seconds(10)))
      ADD_FAILURE() << "helper " << pid << " of the scanner is still running";
  }
  guitest::ChangeInstallation([](Installation& i) { i.scannerStartDelayMs = 1000; });
  for (const std::string& name : variables_) unsetenv(name.c_str());
  for (const char* name : kFaultVariables) unsetenv(name);
  ScanWindowTest::TearDown();
}

void FaultWindowTest::SetScannerVariable(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
  variables_.push_back(name);
}

std::vector<pid_t> FaultWindowTest::LeftChildren() {
  std::vector<pid_t> pids;
  std::istringstream in(scantest::ReadFile(log_ / "scanner-child.log"));
  for (std::string line; std::getline(in, line);) {
    for (const auto& [key, value] : standin::ParseRecord(line)) {
      if (key == "pid") pids.push_back(static_cast<pid_t>(std::atol(value.c_str())));
    }
  }
  return pids;
}

void FaultWindowTest::ExpectIdle(const std::string& listFile, const std::string& confFile) {
  EXPECT_EQ(ScannerPid, 0);
  EXPECT_EQ(TheScanRun().Channel().OpenCount(), 0);
  // Reaped: no child of ours is left, not even a zombie.
  errno = 0;
  // 0 would mean a child still running, and a positive result one that had ended unreaped; -1 with
  // ECHILD means there is none.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  ExpectStartControlsBack();
  EXPECT_TRUE(ScanListFile.empty());
  EXPECT_TRUE(ScanConfFile.empty());
  for (const std::string& file : {listFile, confFile}) {
    if (!file.empty()) {
      EXPECT_FALSE(scantest::Exists(file)) << file;
    }
  }
}

void FaultWindowTest::ExpectNextScanWorks() {
  for (const std::string& name : variables_) unsetenv(name.c_str());
  for (const char* name : kFaultVariables) unsetenv(name);
  guitest::ChangeInstallation([&](Installation& i) { i.scanner = VT_STANDIN_SCANNER; });
  ScanForReal();
  ScannerDelay(0);
  ScannerIgnoresStop(false);
  ScannerFlood(0);
  Tree("file next/next-scan.com \"n \" sig:Vt.Gui.Plain\n");
  SetTargets({tree_ / "next"});
  // Emptied so that the version checked below has to come from this run.
  getMainConf().SetValueS("EngineVersion", "");
  {
    Silence quiet;
    ASSERT_TRUE(ScanToEnd()) << "the scan after the fault did not end";
  }
  // The first line of this run was read as a line of its own.
  EXPECT_EQ(getMainConf().GetValueS("EngineVersion"), "4.2 window test");
  const std::vector<scantest::Row> rows = scantest::ResultRows();
  // Calling back() on an empty vector is undefined, so the function returns here first.
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().name, tree_ / "next/next-scan.com");
  EXPECT_EQ(rows.back().status, "infected with Vt.Gui.Plain");
  EXPECT_THAT(StatusBarText(),
              scantest::RunEndLine("Scan finished: 1 object checked, 1 detection, 0 not checked"));
  ExpectIdle("", "");
}

}  // namespace faulttest

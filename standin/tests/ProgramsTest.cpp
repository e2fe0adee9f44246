// The other stand-ins: the browser, the mail program and send-pr record
// how they were started; the updater fetches newer bases and stops when
// asked.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "tests/TestSupport.h"

#include <gtest/gtest.h>

namespace standin::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The kernel cuts this name to 15 characters, so it can differ from the name the test was started
// with. The parent field of a record is compared with this cut form; getline drops the newline
// that ends it.
std::string OwnCommandName() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

TEST(RecordingPrograms, RecordArgumentsParentAndTime) {
  const char* const programs[] = {"browser", "sylpheed", "send-pr"};
  // Blanks, quotes, a newline, a command substitution and a backslash in one argument: it must
  // come back from the log unchanged, which fails if a shell expands it or if the record format
  // lets a newline end the value early.
  const std::string awkward = "a b\t\"c\"\n$(d) 'e' \\f";
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    TempDir log;
    ChildOptions options;
    options.env = {{"VT_STANDIN_LOG_DIR", log.path()}, {"VT_SENDPR_WAIT_MS", "0"}};
    // time() cuts to whole seconds, so the check on the recorded time below allows one second of
    // slack.
    const double before = static_cast<double>(time(nullptr));
    const RunResult r = RunToEnd({BinPath(program), "--compose", awkward}, options);
    EXPECT_EQ(r.status, 0);
    const auto records = Records(log.path(), program);
    ASSERT_EQ(records.size(), 2u);
    const auto& start = records[0];
    EXPECT_EQ(start.at("event"), "start");
    EXPECT_EQ(start.at("program"), program);
    // The count includes the program's own name: program, --compose and the awkward text make 3.
    EXPECT_EQ(start.at("argc"), "3");
    EXPECT_EQ(start.at("arg1"), "--compose");
    EXPECT_EQ(start.at("arg2"), awkward);
    // This holds because the program is a direct child of the test; a shell or helper process in
    // between would show up here and in the parent name.
    EXPECT_EQ(start.at("ppid"), std::to_string(getpid()));
    EXPECT_EQ(start.at("parent"), OwnCommandName());
    EXPECT_GE(std::stod(start.at("time")), before - 1);
    EXPECT_EQ(records[1].at("event"), "end");
  }
}

// VT_SENDPR_WAIT_MS is left unset here, unlike in the test above, so the program's own default
// wait is what gets measured.
TEST(RecordingPrograms, SendPrTakesAMomentAndTheExitStatusCanBeChosen) {
  TempDir log;
  ChildOptions options;
  options.env = {{"VT_STANDIN_LOG_DIR", log.path()}, {"VT_STANDIN_EXIT_STATUS", "3"}};
  const auto started = Clock::now();
  const RunResult r =
      RunToEnd({BinPath("send-pr"), "bugs@example.org", "-s", "Check_this_file"}, options);
  EXPECT_GE(std::chrono::duration_cast<milliseconds>(Clock::now() - started).count(), 300);
  EXPECT_EQ(r.status, 3);
  const auto records = Records(log.path(), "send-pr");
  ASSERT_EQ(records.size(), 2u);
  // The time between the two records lies inside the whole run measured above, so its bound is a
  // little lower: 0.29 s against 300 ms.
  EXPECT_GE(std::stod(records[1].at("time")) - std::stod(records[0].at("time")), 0.29);
}

TEST(RecordingPrograms, ABrowserLeftOpenEndsOnSigterm) {
  TempDir log;
  ChildOptions options;
  options.env = {{"VT_STANDIN_LOG_DIR", log.path()}, {"VT_BROWSER_WAIT_MS", "60000"}};
  Child child({BinPath("browser"), "http://example.org/"}, options);
  // The signal may go out once the start record exists. Exactly one record also shows that the
  // browser is still open, since a finished run has two.
  ASSERT_TRUE(
      WaitFor([&] { return Records(log.path(), "browser").size() == 1; }, milliseconds(5000)));
  child.Signal(SIGTERM);
  ASSERT_TRUE(child.Wait(milliseconds(1000)));
  const auto records = Records(log.path(), "browser");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].at("event"), "terminated");
}

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(Mirror().c_str(), 0755);
    mkdir(Bases().c_str(), 0755);
    // The last name climbs out of the folder: joined to Bases() it would give tmp_/escape.vdb, the
    // path the fetch test expects to be absent.
    WriteFile(Mirror() + "/update.vrl", "# list\nmain.vdb\ndaily.vdb\nextra.vdb\n../escape.vdb\n");
    WriteFile(Mirror() + "/main.vdb", "#!vdb version=3\nmirror main\n");
    WriteFile(Mirror() + "/daily.vdb", "#!vdb version=2\nmirror daily\n");
    WriteFile(Mirror() + "/extra.vdb", "#!vdb version=1\nmirror extra\n");
    // The local texts differ from the mirror's, so the contents show whether a file was copied.
    // Main has version 3 on both sides and must stay, daily goes from 1 to 2, and extra has no
    // local copy at all.
    WriteFile(Bases() + "/main.vdb", "#!vdb version=3\nlocal main\n");
    WriteFile(Bases() + "/daily.vdb", "#!vdb version=1\nlocal daily\n");
  }
  std::string Mirror() const { return tmp_ / "mirror"; }
  std::string Bases() const { return tmp_ / "bases"; }
  ChildOptions Options(const char* seconds) const {
    ChildOptions options;
    options.env = {{"VT_UPDATER_MIRROR", Mirror()},
                   {"VT_UPDATER_BASES", Bases()},
                   {"VT_UPDATER_SECONDS", seconds},
                   {"VT_STANDIN_LOG_DIR", tmp_ / "log"}};
    return options;
  }

  TempDir tmp_;
};

TEST_F(UpdaterTest, FetchesNewerBasesAndLeavesTheRest) {
  const auto started = Clock::now();
  const RunResult r = RunToEnd({BinPath("updater")}, Options("1"));
  EXPECT_GE(std::chrono::duration_cast<milliseconds>(Clock::now() - started).count(), 900);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFile(Bases() + "/main.vdb"), "#!vdb version=3\nlocal main\n");
  EXPECT_EQ(ReadFile(Bases() + "/daily.vdb"), "#!vdb version=2\nmirror daily\n");
  EXPECT_EQ(ReadFile(Bases() + "/extra.vdb"), "#!vdb version=1\nmirror extra\n");
  EXPECT_EQ(ReadFile(Bases() + "/update.vrl"), ReadFile(Mirror() + "/update.vrl"));
  EXPECT_FALSE(Exists(tmp_ / "escape.vdb"));
  EXPECT_NE(r.out.find("main.vdb: up to date"), std::string::npos);
  EXPECT_NE(r.out.find("daily.vdb: updated"), std::string::npos);
  // Three files change in the bases folder: daily.vdb, extra.vdb and the list update.vrl. The
  // up-to-date main.vdb is not counted, and the climbing name does not count as a failure.
  EXPECT_NE(r.out.find("Update finished: 3 updated, 0 failed"), std::string::npos) << r.out;
  const auto records = Records(tmp_ / "log", "updater");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].at("argc"), "1");
  EXPECT_EQ(records[1].at("event"), "end");
}

TEST_F(UpdaterTest, EndsPromptlyOnSigtermOfItsProcessGroup) {
  ChildOptions options = Options("60");
  // A negative pid in kill() addresses a process group. The child must lead its own group, or no
  // group with its pid as number would exist.
  options.newProcessGroup = true;
  Child child({BinPath("updater")}, options);
  std::string line;
  // Reading the first line makes sure that the updater is running before the signal is sent.
  ASSERT_TRUE(child.ReadLine(&line, milliseconds(5000)));
  EXPECT_EQ(line, "Vantor stand-in updater");
  const auto sent = Clock::now();
  kill(-child.pid(), SIGTERM);
  // It would otherwise run its minute; a loaded machine takes far less.
  ASSERT_TRUE(child.Wait(milliseconds(20000)));
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count(), 5000);
  EXPECT_NE(child.Out().find("Update stopped"), std::string::npos);
  // Daily still has its old version, so a stopped run must not have replaced it.
  EXPECT_EQ(ReadFile(Bases() + "/daily.vdb"), "#!vdb version=1\nlocal daily\n");
}

TEST_F(UpdaterTest, EndsWhenTheShellThatRanItIsKilled) {
  // The program's Stop kills the shell of system(); the updater must not
  // live on as an orphan. Orphans come back to us to be reaped.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  ChildOptions options = Options("60");
  // The command after the updater gives the shell a reason to stay: many shells replace themselves
  // with a last or single command, and then there would be no shell to kill apart from the
  // updater.
  Child shell({"/bin/sh", "-c", BinPath("updater") + "; echo after"}, options);
  pid_t updater = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        const auto records = Records(tmp_ / "log", "updater");
        if (records.empty()) return false;
        updater = static_cast<pid_t>(std::stol(records[0].at("pid")));
        return true;
      },
      milliseconds(5000)));
  ASSERT_NE(updater, shell.pid()) << "the shell ran the updater in place";
  shell.Signal(SIGKILL);
  ASSERT_TRUE(shell.Wait(milliseconds(1000)));
  int status = 0;
  // Until the shell's death hands the updater over to this process, waitpid fails with -1 and the
  // polling goes on. It returns the pid once the updater has been adopted and has ended.
  bool gone =
      WaitFor([&] { return waitpid(updater, &status, WNOHANG) == updater; }, milliseconds(1000));
  // An updater that lives on is killed and reaped here, so that it does not run out its 60 seconds
  // behind the later tests.
  if (!gone) kill(updater, SIGKILL), waitpid(updater, &status, 0);
  // The setting belongs to the whole test process, so it is taken back before the next test runs.
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace standin::test

// Running systemctl and crontab: input reaches them, their output and exit
// status come back, a program that is not there says so, and one that
// hangs is killed at the deadline instead of freezing whoever waits.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "ScheduleSupport.h"
#include "cli/ChildProcess.h"
#include "tests/support/Files.h"

namespace {

using schedule::ChildResult;
using schedule::RunChild;

TEST(ChildProcess, GivesInputAndTakesOutputErrorsAndStatus) {
  const std::string input = std::string(300000, 'x') + "\nlast line, no line feed";
  const ChildResult r = RunChild({"/bin/sh", "-c", "cat; echo oops >&2; exit 3"}, input, 120);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_EQ(r.out, input);
  EXPECT_EQ(r.err, "oops\n");
}

TEST(ChildProcess, FindsTheProgramOnThePathAndAddsTheVariables) {
  testsupport::TempDir dir("vt-child");
  scheduletest::WriteProgram(dir / "helper", "#!/bin/sh\necho \"$LC_ALL $1\"\n");
  scheduletest::ScopedEnv path("PATH", dir.path() + ":/usr/bin:/bin");
  const ChildResult r = RunChild({"helper", "arg with space"}, "", 120, {"LC_ALL=C"});
  EXPECT_TRUE(r.Succeeded()) << r.error << r.err;
  EXPECT_EQ(r.out, "C arg with space\n");
}

TEST(ChildProcess, AProgramThatIsNotThereDidNotStart) {
  const ChildResult r = RunChild({"/nonexistent/systemctl", "--user"}, "", 120);
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.error.empty());
  EXPECT_FALSE(r.Succeeded());
}

TEST(ChildProcess, AProgramThatReadsNoInputIsNoTrouble) {
  const ChildResult r = RunChild({"/bin/true"}, std::string(1 << 20, 'y'), 120);
  EXPECT_TRUE(r.Succeeded());
}

TEST(ChildProcess, AProgramThatHangsIsKilledAtTheDeadline) {
  testsupport::TempDir dir("vt-child");
  const auto start = std::chrono::steady_clock::now();
  // It hangs with its output open; a child of its own holds it open too.
  const ChildResult r = RunChild({"/bin/sh", "-c",
                                  "echo $$ > '" + (dir / "pid") + "'; sleep 600 & echo $! >> '" +
                                      (dir / "pid") + "'; exec sleep 600"},
                                 "", 1);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_LT(waited, std::chrono::seconds(300)) << "the deadline was not kept";
  // The program itself is gone; the sleeper it left is ended here.
  const std::vector<std::string> pids = testsupport::SplitLines(testsupport::ReadFile(dir / "pid"));
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_NE(kill(std::stoi(pids[0]), 0), 0);
  kill(std::stoi(pids[1]), SIGKILL);
}

}  // namespace

// Installing a schedule where a systemd user instance runs: the units go
// into the user's unit folder and the timer is enabled and (re)started;
// "off" and a move to cron take away what was installed and nothing else;
// a unit of that name that this program did not write is left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "InstallFixture.h"
#include "cli/ScheduleInstall.h"
#include "tests/support/Files.h"

namespace {

using schedule::Backend;
using scheduletest::InstallTest;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

// It lacks the mark line that opens this program's own units, so it stands for a unit someone else
// wrote.
const char kOtherService[] = "[Service]\nExecStart=/usr/bin/true\n";

class SystemdInstallTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    // Units of the user's own beside ours, and a link of their own.
    ASSERT_EQ(mkdir((home_ / ".config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home_ / ".config/systemd").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(units_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((units_ + "/timers.target.wants").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(units_ + "/backup.service", kOtherService));
    ASSERT_TRUE(WriteFile(units_ + "/backup.timer", "[Timer]\nOnCalendar=daily\n"));
    ASSERT_EQ(symlink((units_ + "/backup.timer").c_str(),
                      (units_ + "/timers.target.wants/backup.timer").c_str()),
              0);
  }

  // The folder listing is compared whole, so this also fails when a unit of ours is left behind,
  // not only when one of the user's is lost or changed.
  void ExpectTheUsersOwnUnits() {
    EXPECT_EQ(ReadFile(units_ + "/backup.service"), kOtherService);
    EXPECT_EQ(testsupport::LinkTarget(units_ + "/timers.target.wants/backup.timer"),
              units_ + "/backup.timer");
    EXPECT_EQ(testsupport::ListDir(units_),
              (std::vector<std::string>{"backup.service", "backup.timer", "timers.target.wants"}));
  }
};

TEST_F(SystemdInstallTest, InstallsAndEnablesTheTimerAndItsService) {
  schedule::Schedule s = Daily(4, 5);
  s.targets = {"/home/ann/Downloads"};
  const schedule::ApplyResult r = Apply(s);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.backend, Backend::Systemd);
  EXPECT_EQ(ReadFile(Unit(schedule::kServiceName)), schedule::ServiceUnit(s, program_));
  EXPECT_EQ(ReadFile(Unit(schedule::kTimerName)), schedule::TimerUnit(s));
  EXPECT_EQ(testsupport::LinkTarget(WantsLink()), Unit(schedule::kTimerName));
  // The new units are read before the timer is enabled and started again.
  const std::vector<std::string> calls = SystemctlCalls();
  // Only the last three calls are compared, which leaves room for earlier ones such as the
  // question about the state. The size check keeps end() - 3 inside the vector.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(calls.end() - 3, calls.end()),
      (std::vector<std::string>{"daemon-reload", std::string("enable ") + schedule::kTimerName,
                                std::string("restart ") + schedule::kTimerName}));
  EXPECT_EQ(schedule::Installed(installer_), Backend::Systemd);
}

TEST_F(SystemdInstallTest, ANewScheduleReplacesTheUnitsAndTakesAwayAnOldCronLine) {
  // The marked line stands between two foreign lines, so the final comparison shows both that it
  // went and that its neighbours closed up unchanged.
  SetCrontab("MAILTO=ann\n" + schedule::CronLine(Daily(1, 0), program_) + "\n0 5 * * * other\n");
  ASSERT_TRUE(Apply(Daily(4, 5)).ok);
  schedule::Schedule weekly = Daily(23, 0);
  weekly.frequency = schedule::Frequency::Weekly;
  // Days count from Monday as 1 to Sunday as 7, so 2 is Tuesday.
  weekly.weekday = 2;
  const schedule::ApplyResult r = Apply(weekly);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(ReadFile(Unit(schedule::kTimerName)), schedule::TimerUnit(weekly));
  EXPECT_EQ(Crontab(), "MAILTO=ann\n0 5 * * * other\n");
}

TEST_F(SystemdInstallTest, OffRemovesWhatWasInstalledAndNothingElse) {
  ASSERT_TRUE(Apply(Daily(4, 5)).ok);
  SetCrontab("0 5 * * * other\n");
  // A default Schedule is the "off" schedule.
  const schedule::ApplyResult r = Apply(schedule::Schedule());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.backend, Backend::None);
  EXPECT_FALSE(Exists(Unit(schedule::kServiceName)));
  EXPECT_FALSE(Exists(Unit(schedule::kTimerName)));
  EXPECT_FALSE(Exists(WantsLink()));
  ExpectTheUsersOwnUnits();
  EXPECT_EQ(Crontab(), "0 5 * * * other\n");
  EXPECT_EQ(schedule::Installed(installer_), Backend::None);
}

TEST_F(SystemdInstallTest, WhenSystemdIsGoneTheScheduleMovesToCronAndLeavesNoUnit) {
  ASSERT_TRUE(Apply(Daily(4, 5)).ok);
  SystemdState("offline");
  const schedule::ApplyResult r = Apply(Daily(4, 5));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.backend, Backend::Cron);
  EXPECT_FALSE(Exists(WantsLink()));
  // The listing in this check has no place for our service or timer, so it covers their removal as
  // well.
  ExpectTheUsersOwnUnits();
  EXPECT_EQ(Crontab(), schedule::CronLine(Daily(4, 5), program_) + "\n");
}

TEST_F(SystemdInstallTest, AUnitOfThatNameThatIsNotOursIsLeftAlone) {
  const std::string foreign = "[Service]\nExecStart=/usr/local/bin/my-own-scan\n";
  ASSERT_TRUE(WriteFile(Unit(schedule::kServiceName), foreign));
  const schedule::ApplyResult r = Apply(Daily(4, 5));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(schedule::kServiceName), std::string::npos) << r.error;
  // The refusal comes before anything is half installed: a foreign service file must not end up
  // with our timer beside it.
  EXPECT_FALSE(Exists(Unit(schedule::kTimerName)));
  // Off still succeeds, because a foreign unit does not count as something this program installed.
  EXPECT_TRUE(Apply(schedule::Schedule()).ok);
  EXPECT_EQ(ReadFile(Unit(schedule::kServiceName)), foreign);
  EXPECT_EQ(schedule::Installed(installer_), Backend::None);
}

TEST_F(SystemdInstallTest, ATimerThatCannotBeEnabledIsAnError) {
  EnableFails();
  const schedule::ApplyResult r = Apply(Daily(4, 5));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("Access denied"), std::string::npos) << r.error;
}

TEST_F(SystemdInstallTest, AStateOtherThanRunningStillHasAUserInstance) {
  for (const char* state : {"degraded", "starting"}) {
    SystemdState(state);
    EXPECT_TRUE(schedule::SystemdUserInstance(installer_)) << state;
  }
  for (const char* state : {"offline", "unknown", ""}) {
    SystemdState(state);
    EXPECT_FALSE(schedule::SystemdUserInstance(installer_)) << state;
  }
  // A systemctl that cannot be started counts as no user instance.
  installer_.systemctl = home_ / "no-systemctl-here";
  EXPECT_FALSE(schedule::SystemdUserInstance(installer_));
}

TEST(UnitFolder, IsWhereTheUserInstanceReadsUnits) {
  // HOME holds for the whole test, while each inner block sets XDG_CONFIG_HOME and puts the former
  // value back at its end.
  scheduletest::ScopedEnv home("HOME", "/home/ann");
  {
    scheduletest::ScopedEnv config("XDG_CONFIG_HOME", "/home/ann/.cfg");
    EXPECT_EQ(schedule::UnitFolder(schedule::Installer()), "/home/ann/.cfg/systemd/user");
  }
  {
    // The XDG base directory rules accept absolute paths only, so the folder falls back to .config
    // under HOME.
    scheduletest::ScopedEnv config("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(schedule::UnitFolder(schedule::Installer()), "/home/ann/.config/systemd/user");
  }
  schedule::Installer given;
  // A folder given outright wins over both environment variables.
  given.unitFolder = "/elsewhere";
  EXPECT_EQ(schedule::UnitFolder(given), "/elsewhere");
}

}  // namespace

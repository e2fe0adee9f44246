// The crontab fallback: one marked line of its own, found and replaced,
// removed by "off", and every other line of the user's crontab kept byte
// for byte; its command, read by cron and then by the shell, hands the
// scan command exactly the schedule's targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstallFixture.h"
#include "ScheduleSupport.h"
#include "cli/ScheduleInstall.h"
#include "cli/ScheduleQuote.h"
#include "tests/support/Files.h"

namespace {

using schedule::Backend;
using schedule::Frequency;
using schedule::ReplaceCronLine;
using scheduletest::InstallTest;

// What cron hands /bin/sh for the command of a crontab line, as crontab(5)
// says: the command is the line after five time fields; "\%" is a "%",
// and the first other "%" ends the command (the rest is its input).
std::string CronCommand(const std::string& line) {
  std::size_t at = 0;
  for (int field = 0; field < 5; ++field) {
    // Each round skips blanks and then one field, which leaves `at` on the blank after it. For "5
    // 4 * * * /v" the five rounds end at 9, and the command starts at 10.
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
  }
  const std::string raw = line.substr(line.find_first_not_of(" \t", at));
  std::string command;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      // The backslash is dropped only before a "%": "\%" gives "%", while "\n" stays two
      // characters for the shell to read. The character after a backslash is consumed with it, so
      // it is not looked at again.
      if (raw[i + 1] != '%') command += '\\';
      command += raw[++i];
    } else if (raw[i] == '%') {
      // The scan command takes no input from cron, so a bare "%" here means that the quoting lost
      // part of the command.
      ADD_FAILURE() << "a bare % cuts the command: " << raw;
      break;
    } else {
      command += raw[i];
    }
  }
  return command;
}

// Near misses that must survive: the mark as a whole comment line, the mark with more text after
// it, a line ending in "\r\n" and a blank line. The last line has no line break, so adding a line
// has to supply one.
const std::string kOthers =
    "# m h dom mon dow command\n"
    "MAILTO=ann@example.org\n"
    "0 5 * * 1 tar -zcf /var/backups/home.tgz /home/ # not ours\n"
    "\n"
    "*/10 * * * * echo '100%' | wall\r\n"
    "# vantorgui-scheduled-scan\n"
    "0 4 * * * echo # vantorgui-scheduled-scan is mentioned here";

TEST(CronLine, RunsAtTheTimeWithTheMarkAtTheEnd) {
  schedule::Schedule s;
  s.frequency = Frequency::Daily;
  s.hour = 4;
  s.minute = 5;
  EXPECT_EQ(schedule::CronLine(s, "/usr/bin/vantor-scan"),
            "5 4 * * * /usr/bin/vantor-scan --scheduled --quiet --notify # "
            "vantorgui-scheduled-scan");
  s.frequency = Frequency::Weekly;
  // Cron counts Sunday as 0 where the schedule has 7. The first ten characters, as in "5 4 * * 1
  // ", take in the day and the blank after it, so a longer field would not match.
  for (const auto& [weekday, field] : {std::pair{1, "1"}, {6, "6"}, {7, "0"}}) {
    s.weekday = weekday;
    EXPECT_EQ(schedule::CronLine(s, "/v").substr(0, 10), std::string("5 4 * * ") + field + " ");
  }
}

TEST(CronLine, ReplacesTheMarkedLineAndKeepsEveryOther) {
  const std::string ours = "1 2 * * * new # vantorgui-scheduled-scan";
  // The last case has two marked lines, one with blanks and "\r" after the mark and one with a tab
  // before it. Both count as ours: the new line takes the place of the first and the second goes
  // away.
  struct Case {
    std::string table, withLine, without;
  } cases[] = {
      {"", ours + "\n", ""},
      {kOthers, kOthers + "\n" + ours + "\n", kOthers},
      {kOthers + "\n", kOthers + "\n" + ours + "\n", kOthers + "\n"},
      {"A\n3 3 * * * old # vantorgui-scheduled-scan\nB\n", "A\n" + ours + "\nB\n", "A\nB\n"},
      {"A\n3 3 * * * old # vantorgui-scheduled-scan  \r\nB\n3 4 * * * x\t# "
       "vantorgui-scheduled-scan",
       "A\n" + ours + "\nB\n", "A\nB\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceCronLine(c.table, ours), c.withLine) << c.table;
    EXPECT_EQ(ReplaceCronLine(c.table, ""), c.without) << c.table;
    // Putting the same line in again changes nothing, so applying a schedule twice cannot pile up
    // lines.
    EXPECT_EQ(ReplaceCronLine(c.withLine, ours), c.withLine) << c.table;
  }
}

TEST_F(InstallTest, TheCommandOfTheLineRunsTheScanWithExactlyTheTargets) {
  schedule::Schedule s = Daily(4, 5);
  s.targets = scheduletest::OddTargets();
  const std::string line = schedule::CronLine(s, program_);
  ASSERT_FALSE(line.empty());
  // The line goes through both readers in turn, cron's rules in CronCommand and then a real shell,
  // so quoting that satisfies just one of them fails here.
  const scheduletest::Spawned r = scheduletest::Spawn({"/bin/sh", "-c", CronCommand(line)});
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<std::string> expected = schedule::ScanCommand(s, program_);
  // The recording program writes its arguments without its own name, so the first word has no
  // counterpart in the file.
  expected.erase(expected.begin());
  EXPECT_EQ(scheduletest::RecordedWords(argv_), expected) << line;
}

TEST_F(InstallTest, ANameWithALineBreakCannotBeOnACrontabLine) {
  SystemdState("offline");
  SetCrontab(kOthers);
  for (const char* bad : {"/home/ann/line\nfeed", "/home/ann/carriage\rreturn"}) {
    schedule::Schedule s = Daily(4, 5);
    s.targets = {"/home/ann", bad};
    // An empty string is how CronLine says that the schedule cannot be written. A line break would
    // split the entry in two, and cron would read the rest as a line of its own.
    EXPECT_EQ(schedule::CronLine(s, program_), "");
    const schedule::ApplyResult r = Apply(s);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(Crontab(), kOthers);
  }
}

TEST_F(InstallTest, WithoutSystemdTheScheduleIsALineOfTheCrontab) {
  SystemdState("offline");
  SetCrontab(kOthers);
  schedule::ApplyResult r = Apply(Daily(4, 5));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.backend, Backend::Cron);
  EXPECT_EQ(Crontab(), kOthers + "\n" + schedule::CronLine(Daily(4, 5), program_) + "\n");
  EXPECT_EQ(schedule::Installed(installer_), Backend::Cron);
  EXPECT_FALSE(testsupport::Exists(Unit(schedule::kTimerName)));

  // Another time replaces the line in its place.
  SetCrontab(kOthers + "\n" + schedule::CronLine(Daily(4, 5), program_) + "\nLAST=1\n");
  // This moves every part of the line at once: the time, the day (7 becomes 0) and targets with a
  // quote and a percent sign. LAST=1 after it shows whether the line kept its place.
  schedule::Schedule weekly = Daily(22, 30);
  weekly.frequency = Frequency::Weekly;
  weekly.weekday = 7;
  weekly.targets = {"/home/ann/Downloads", "/home/ann/it's 100%"};
  r = Apply(weekly);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(Crontab(), kOthers + "\n" + schedule::CronLine(weekly, program_) + "\nLAST=1\n");

  // Off takes the line and nothing else.
  r = Apply(schedule::Schedule());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.backend, Backend::None);
  EXPECT_EQ(Crontab(), kOthers + "\nLAST=1\n");
  EXPECT_EQ(schedule::Installed(installer_), Backend::None);
}

TEST_F(InstallTest, AUserWithoutACrontabGetsOneAndOffLeavesItEmpty) {
  SystemdState("offline");
  // With no table, crontab -l exits with 1 and says so. That has to be read as an empty crontab
  // and not as a failure to read one.
  ASSERT_FALSE(HasCrontab());
  ASSERT_TRUE(Apply(Daily(4, 5)).ok);
  EXPECT_EQ(Crontab(), schedule::CronLine(Daily(4, 5), program_) + "\n");
  ASSERT_TRUE(Apply(schedule::Schedule()).ok);
  EXPECT_EQ(Crontab(), "");
}

TEST_F(InstallTest, OffWithNothingInstalledChangesNoCrontab) {
  SystemdState("offline");
  ASSERT_TRUE(Apply(schedule::Schedule()).ok);
  // Off must not write a table when there is no line to take out; an empty file here would give
  // the user a crontab they never had.
  EXPECT_FALSE(HasCrontab());
  SetCrontab(kOthers);
  ASSERT_TRUE(Apply(schedule::Schedule()).ok);
  EXPECT_EQ(Crontab(), kOthers);
}

TEST_F(InstallTest, ACrontabThatCannotBeReadIsNeverOverwritten) {
  SystemdState("offline");
  SetCrontab(kOthers);
  CrontabReadFails();
  // Both directions rewrite the whole table from what was read, so installing and "off" must each
  // stop when the reading fails.
  for (const schedule::Schedule& s : {Daily(4, 5), schedule::Schedule()}) {
    const schedule::ApplyResult r = Apply(s);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Permission denied"), std::string::npos) << r.error;
    EXPECT_EQ(Crontab(), kOthers);
  }
}

TEST_F(InstallTest, WithNeitherSystemdNorCronNothingCanBeScheduled) {
  SystemdState("offline");
  NoCron();
  const schedule::ApplyResult r = Apply(Daily(4, 5));
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  // The failed attempt leaves no unit folder behind either.
  EXPECT_TRUE(testsupport::ListDir(home_ / ".config").empty());
  // With nothing installed, off is done at once.
  EXPECT_TRUE(Apply(schedule::Schedule()).ok);
}

}  // namespace

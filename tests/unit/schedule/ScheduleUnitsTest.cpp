// The systemd units of a schedule, read by systemd itself: systemd-analyze
// verify takes them without a word, and the unit it loads runs the scan
// command with exactly the schedule's targets, at the schedule's time, and
// catches up a missed run (Persistent=true).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScheduleSupport.h"
#include "cli/Schedule.h"
#include "cli/ScheduleInstall.h"
#include "tests/support/Files.h"

namespace {

using schedule::Frequency;
using schedule::Schedule;
using testsupport::TempDir;
using testsupport::WriteFile;

// The words of a "Command Line:" of systemd's dump: words apart by
// spaces, a word with special characters in double quotes with \\ \" \$
// \` and C escapes (octal for other bytes) inside.
std::vector<std::string> DumpedWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ') word += line[i++];
      words.push_back(word);
      continue;
    }
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] != '\\') {
        word += line[i];
        continue;
      }
      const char e = line[++i];
      static const std::string kC = "abfnrtv";
      static const std::string kCValue = "\a\b\f\n\r\t\v";
      if (kC.find(e) != std::string::npos) {
        word += kCValue[kC.find(e)];
      } else if (e >= '0' && e <= '7') {
        word += static_cast<char>(std::stoi(line.substr(i, 3), nullptr, 8));
        i += 2;
      } else {
        word += e;  // \\ \" \$ \`
      }
    }
    ++i;  // the closing quote
    words.push_back(word);
  }
  return words;
}

// What systemd hands the program for an argument: it turns "$$" into "$"
// only when it runs the command, after the dump. (The program's own name
// takes no variables at all.)
std::string DollarsDoubled(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '$' ? std::string("$$") : std::string(1, c);
  return out;
}

class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((home_ / ".config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home_ / ".config/systemd").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(units_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(bin_.c_str(), 0700), 0);
    scheduletest::WriteProgram(program_, scheduletest::RecordingProgram(home_ / "argv"));
  }

  void Write(const Schedule& s) {
    ASSERT_TRUE(
        WriteFile(units_ + "/" + schedule::kServiceName, schedule::ServiceUnit(s, program_)));
    ASSERT_TRUE(WriteFile(units_ + "/" + schedule::kTimerName, schedule::TimerUnit(s)));
  }

  scheduletest::Spawned Verify(bool dump) {
    std::vector<std::string> env = {"HOME=" + home_.path(), "XDG_RUNTIME_DIR=" + runtime_.path(),
                                    "LC_ALL=C"};
    if (dump) env.push_back("SYSTEMD_LOG_LEVEL=debug");
    return scheduletest::Spawn(
        {"systemd-analyze", "verify", "--user", "--man=no", units_ + "/" + schedule::kServiceName,
         units_ + "/" + schedule::kTimerName},
        env);
  }

  // The value of "key: " in the section of the dump that follows `unit`.
  std::string Dumped(const std::string& dump, const std::string& unit, const std::string& key) {
    const std::size_t section = dump.find("-> Unit " + unit + ":");
    EXPECT_NE(section, std::string::npos) << unit;
    const std::size_t at = dump.find("\t" + key + ": ", section);
    if (section == std::string::npos || at == std::string::npos) return std::string();
    const std::size_t from = at + key.size() + 3;
    return dump.substr(from, dump.find('\n', from) - from);
  }

  TempDir home_{"vt-schedule-home"};
  TempDir runtime_{"vt-schedule-rt"};
  std::string units_ = home_ / ".config/systemd/user";
  std::string bin_ = home_ / "bin dir %h $HOME";
  std::string program_ = bin_ + "/vantor-scan";
};

TEST_F(UnitsTest, SystemdTakesThemWithoutAWord) {
  std::vector<Schedule> schedules(3);
  schedules[0].frequency = Frequency::Daily;
  schedules[1].frequency = Frequency::Weekly;
  schedules[1].weekday = 7;
  schedules[1].hour = 23;
  schedules[1].minute = 59;
  schedules[1].notify = false;
  schedules[2] = schedules[0];
  schedules[2].targets = scheduletest::OddTargets();
  schedules[2].targets.push_back("/home/ann/line\nfeed\rreturn");
  for (const Schedule& s : schedules) {
    Write(s);
    const scheduletest::Spawned r = Verify(false);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "") << schedule::TimerUnit(s) << schedule::ServiceUnit(s, program_);
  }
}

TEST_F(UnitsTest, TheLoadedServiceRunsTheScanWithExactlyTheTargets) {
  Schedule s;
  s.frequency = Frequency::Weekly;
  s.weekday = 3;
  s.hour = 4;
  s.minute = 5;
  s.targets = scheduletest::OddTargets();
  s.targets.push_back("/home/ann/line\nfeed\rreturn");
  Write(s);
  const scheduletest::Spawned r = Verify(true);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string& dump = r.out;  // the loaded units, on the standard output
  std::vector<std::string> expected = {program_};
  for (const std::string& word : schedule::ScanCommand(s, program_))
    if (word != program_) expected.push_back(DollarsDoubled(word));
  EXPECT_EQ(DumpedWords(Dumped(dump, schedule::kServiceName, "Command Line")), expected);

  EXPECT_EQ(Dumped(dump, schedule::kTimerName, "OnCalendar"), "Wed *-*-* 04:05:00");
  EXPECT_EQ(Dumped(dump, schedule::kTimerName, "Persistent"), "yes");
  EXPECT_EQ(Dumped(dump, schedule::kTimerName, "Unit"), schedule::kServiceName);
}

TEST_F(UnitsTest, BothFilesSayTheyAreThisProgramsAndTheTimerIsWantedByTimers) {
  Schedule s;
  s.frequency = Frequency::Daily;
  const std::string mark = std::string(schedule::kUnitMark) + "\n";
  for (const std::string& unit : {schedule::ServiceUnit(s, program_), schedule::TimerUnit(s)})
    EXPECT_EQ(unit.compare(0, mark.size(), mark), 0) << unit;
  EXPECT_NE(schedule::TimerUnit(s).find("\n[Install]\nWantedBy=timers.target\n"),
            std::string::npos);
}

}  // namespace

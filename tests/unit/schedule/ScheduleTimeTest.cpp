// When a schedule runs next, checked against systemd's own calendar
// (systemd-analyze calendar) across changes to and from daylight saving
// time, a day a zone skipped and zones with half-hour offsets; when it ran
// last, from the history.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScheduleSupport.h"
#include "cli/Schedule.h"
#include "cli/ScheduleInstall.h"
#include "tests/support/Files.h"

namespace {

using history::Timestamp;
using schedule::Frequency;
using schedule::NextRun;
using schedule::Schedule;

Schedule Daily(int hour, int minute) {
  Schedule s;
  s.frequency = Frequency::Daily;
  s.hour = hour;
  s.minute = minute;
  return s;
}

// Weekdays run from 1 for Monday to 7 for Sunday.
Schedule Weekly(int weekday, int hour, int minute) {
  Schedule s = Daily(hour, minute);
  s.frequency = Frequency::Weekly;
  s.weekday = weekday;
  return s;
}

// "2024-04-01 00:30:00": a time in UTC as systemd-analyze shows it.
std::string Utc(const Timestamp& t) {
  // Only the instant is copied, not the zone's offset, so the text comes out in UTC.
  Timestamp utc;
  utc.usec = t.usec;
  const std::string iso = history::FormatTimestamp(utc);
  // The date is the first ten characters; the one between date and time is skipped, and the next
  // eight are the time, without any fraction or offset.
  return iso.substr(0, 10) + " " + iso.substr(11, 8);
}

// The next `count` elapses of `spec` after `base` in `zone`, in UTC, as
// systemd computes them for a timer.
std::vector<std::string> SystemdElapses(const std::string& zone, std::int64_t base,
                                        const std::string& spec, int count) {
  testsupport::TempDir runtime("vt-schedule-rt");
  // TZ makes systemd read the spec in the zone under test, and LC_ALL=C keeps the labels searched
  // for below in English.
  const scheduletest::Spawned r =
      scheduletest::Spawn({"systemd-analyze", "calendar", "--iterations=" + std::to_string(count),
                           "--base-time=@" + std::to_string(base), spec},
                          {"TZ=" + zone, "XDG_RUNTIME_DIR=" + runtime.path(), "LC_ALL=C"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<std::string> times;
  for (const std::string& line : testsupport::SplitLines(r.out)) {
    // "(in UTC): Mon 2024-04-01 00:30:00 UTC"; in UTC itself, the lines of
    // the elapses ("Next elapse: ...", "Iter. #2: ...") say it.
    const bool utc = zone == "UTC";
    const std::string mark = utc ? ": " : "(in UTC): ";
    // In UTC the mark is just ": ", which other lines of the output contain too, so lines that do
    // not name an elapse are dropped first.
    if (utc && line.find("elapse: ") == std::string::npos &&
        line.find("Iter. #") == std::string::npos)
      continue;
    const std::size_t at = line.find(mark);
    if (at == std::string::npos) continue;
    // Past the mark, four characters skip "Mon " and nineteen take "2024-04-01 00:30:00", the form
    // that Utc() gives.
    times.push_back(line.substr(at + mark.size() + 4, 19));  // past the weekday
  }
  return times;
}

TEST(NextRun, IsTheElapseOfTheTimerThatSystemdComputes) {
  // For example, 1711846800 is 2024-03-31 01:00 UTC, the instant when Berlin's clocks go from
  // 02:00 to 03:00. The 02:30 schedule then has no such local time that day, and systemd decides
  // what the right answer is.
  struct Zone {
    const char* name;
    std::vector<std::int64_t> bases;  // instants around its changes of offset
  } zones[] = {
      {"Europe/Berlin", {1711846800, 1711850400, 1729987200, 1730001600, 1719835200}},
      {"America/New_York", {1710036000, 1710054000, 1730593800, 1730610000, 1730613600}},
      {"Australia/Lord_Howe", {1712410000, 1712413800, 1728142200, 1728144000}},
      {"Asia/Kolkata", {1714738925, 1704067199}},
      {"Pacific/Apia", {1325152800, 1325239200}},  // 2011-12-30 was never there
      {"UTC", {0, 1714738925, 1709164800}},
  };
  // 02:30 and 01:45 lie in the hours that the changes skip or repeat, and midnight and 23:59 lie
  // at the edges of a day. With 33 bases and these eight schedules, systemd-analyze runs 264
  // times.
  const Schedule schedules[] = {Daily(2, 30), Daily(1, 45),     Daily(0, 0),     Daily(23, 59),
                                Daily(10, 0), Weekly(7, 2, 30), Weekly(1, 0, 0), Weekly(6, 3, 15)};
  // The fixed seed gives the same bases on each run, so a failure can be repeated.
  GRand* rand = g_rand_new_with_seed(20240503);
  for (Zone& zone : zones) {
    for (int i = 0; i < 2; ++i)  // and anywhere from 1990 to 2037
      zone.bases.push_back(static_cast<std::int64_t>(g_rand_double_range(rand, 6.3e8, 2.1e9)));
    for (std::int64_t base : zone.bases) {
      for (const Schedule& s : schedules) {
        const std::string spec = schedule::CalendarSpec(s);
        const std::vector<std::string> expected = SystemdElapses(zone.name, base, spec, 3);
        // Without this, output that the parser did not recognise would show up as a wrong NextRun.
        ASSERT_EQ(expected.size(), 3u) << zone.name << " " << spec;
        std::vector<std::string> ours;
        Timestamp now = *Timestamp::At(base, zone.name);
        // Each result becomes the next "now", just as a timer goes on from its last elapse, so
        // three rounds match the three iterations asked of systemd.
        for (int i = 0; i < 3; ++i) {
          const auto next = NextRun(s, now, zone.name);
          ASSERT_TRUE(next) << zone.name << " " << spec;
          // The offset is the zone's at that instant.
          EXPECT_EQ(next->offset, Timestamp::At(next->Seconds(), zone.name)->offset);
          ours.push_back(Utc(*next));
          now = *next;
        }
        EXPECT_EQ(ours, expected) << zone.name << " from @" << base << ", " << spec;
      }
    }
  }
  g_rand_free(rand);
}

TEST(NextRun, NeverForAScheduleThatIsOffOrAnUnknownZone) {
  const Timestamp now = *Timestamp::At(1714738925, "UTC");
  // A default Schedule is off and has no next run. The last check below uses the same daily
  // schedule as the unknown zone, which shows that the zone alone made the difference.
  EXPECT_FALSE(NextRun(Schedule(), now, "UTC"));
  EXPECT_FALSE(NextRun(Daily(3, 0), now, "Nowhere/Atlantis"));
  EXPECT_TRUE(NextRun(Daily(3, 0), now, "UTC"));
}

TEST(NextRun, ComesStrictlyAfterNowToTheMicrosecond) {
  Timestamp now = *Timestamp::At(1714708800, "UTC");  // 2024-05-03 04:00:00
  // "Now" is exactly the time of a run, and that run no longer counts, so the answer is a day
  // later. One microsecond earlier it is still to come.
  EXPECT_EQ(Utc(*NextRun(Daily(4, 0), now, "UTC")), "2024-05-04 04:00:00");
  now.usec -= 1;
  EXPECT_EQ(Utc(*NextRun(Daily(4, 0), now, "UTC")), "2024-05-03 04:00:00");
}

TEST(CalendarSpec, NamesTheTimeAndTheDay) {
  // Hours and minutes are padded to two digits, and the spec names no zone, so the timer follows
  // the local time of the machine.
  EXPECT_EQ(schedule::CalendarSpec(Daily(3, 5)), "*-*-* 03:05:00");
  EXPECT_EQ(schedule::CalendarSpec(Weekly(1, 23, 59)), "Mon *-*-* 23:59:00");
  EXPECT_EQ(schedule::CalendarSpec(Weekly(7, 0, 0)), "Sun *-*-* 00:00:00");
}

TEST(Schedule, SaysWhatCannotBeScheduled) {
  struct Case {
    Schedule s;
    bool ok;
  } cases[] = {
      {Schedule(), true},       {Daily(0, 0), true},      {Daily(23, 59), true},
      {Daily(24, 0), false},    {Daily(-1, 0), false},    {Daily(3, 60), false},
      {Weekly(0, 3, 0), false}, {Weekly(8, 3, 0), false}, {Weekly(7, 3, 0), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(schedule::Problem(c.s).empty(), c.ok)
        << c.s.hour << ":" << c.s.minute << " day " << c.s.weekday;
  Schedule s = Daily(3, 0);
  // One bad target after a good one is enough to refuse the schedule. "~" is refused as well,
  // because only a shell would expand it and a target has to be an absolute path.
  for (const char* bad : {"relative/folder", "", "~/Downloads"}) {
    s.targets = {"/home/ann", bad};
    EXPECT_FALSE(schedule::Problem(s).empty()) << bad;
  }
}

TEST(Schedule, RunsTheScanCommandAsTheSchedulesOwn) {
  Schedule s = Daily(3, 0);
  EXPECT_EQ(
      schedule::ScanCommand(s, "/usr/bin/vantor-scan"),
      (std::vector<std::string>{"/usr/bin/vantor-scan", "--scheduled", "--quiet", "--notify"}));
  // Without notify the option is left out. "--" appears only when there are targets, and ends the
  // options so that what follows is read as paths.
  s.notify = false;
  s.targets = {"/home/ann", "/-not-an-option"};
  EXPECT_EQ(schedule::ScanCommand(s, "/usr/bin/vantor-scan"),
            (std::vector<std::string>{"/usr/bin/vantor-scan", "--scheduled", "--quiet", "--",
                                      "/home/ann", "/-not-an-option"}));
}

TEST(LastScheduledRun, IsTheNewestRunTheScheduleStarted) {
  std::vector<history::StoredRun> runs(4);
  const history::RunOrigin origins[] = {history::RunOrigin::Window, history::RunOrigin::Scheduled,
                                        history::RunOrigin::Scheduled, history::RunOrigin::Command};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i].id = "run " + std::to_string(i);
    runs[i].run = history::RunRecord();
    runs[i].run->origin = origins[i];
  }
  // Runs 1 and 2 are both scheduled and the first one wins, so the list is expected newest first.
  // The result points into the vector and is good only until the vector changes.
  EXPECT_EQ(schedule::LastScheduledRun(runs), &runs[1]);
  runs[1].run.reset();  // a file that cannot be read tells nothing
  EXPECT_EQ(schedule::LastScheduledRun(runs), &runs[2]);
  // This leaves the runs from the window and from the command line, neither of which the schedule
  // started.
  runs.erase(runs.begin() + 1, runs.begin() + 3);
  EXPECT_EQ(schedule::LastScheduledRun(runs), nullptr);
}

}  // namespace

// What a run came to: the verdict from the updater's end, the user's Stop
// and the result lines; the texts the window shows; and what a successful
// run leaves in the settings.
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "config/ConfHolder.h"
#include "tests/support/Files.h"
#include "updater/UpdateResult.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using updater::Describe;
using updater::Description;
using updater::Judge;
using updater::Outcome;
using updater::ProcessEnd;
using updater::RunLog;
using updater::Verdict;

// The tag in how decides which field counts: value holds an exit status here, a signal number in
// Signalled, and for NotStarted the reason is in error.
ProcessEnd Exited(int status) {
  ProcessEnd end;
  end.how = ProcessEnd::Exited;
  end.value = status;
  return end;
}

ProcessEnd Signalled(int signal) {
  ProcessEnd end;
  end.how = ProcessEnd::Signalled;
  end.value = signal;
  return end;
}

// Leaves value at its default, since a process that never ran has neither a status nor a signal.
ProcessEnd NotStarted(const std::string& why) {
  ProcessEnd end;
  end.how = ProcessEnd::NotStarted;
  end.error = why;
  return end;
}

// Keeps the default state, which the tests below use for a log that was read, even when its text
// is empty.
RunLog Log(const std::string& text) {
  RunLog log;
  log.text = text;
  return log;
}

// A log without text, and why. An error text comes only with Unreadable here; the other states
// explain themselves.
RunLog NoLog(RunLog::State state, const std::string& error = "") {
  RunLog log;
  log.state = state;
  log.error = error;
  return log;
}

// Gives words to compare, so a failing row prints "stopped" and not a bare number. The "?" is
// reached only by a value outside the enumerators.
const char* Name(Verdict v) {
  switch (v) {
    case Verdict::Success:
      return "success";
    case Verdict::Failure:
      return "failure";
    case Verdict::Stopped:
      return "stopped";
  }
  return "?";
}

// Without a stop request, success takes exit status 0 and no error line; counts are not required.
// With a request the verdict is Stopped, unless status 0 comes together with counts and no
// "stopped" line, which means the run was done before the stop reached it. A "stopped" line in the
// log is enough even when the user asked for nothing.
TEST(Verdict, FromTheEndTheStopAndTheResultLines) {
  // Ends with a line feed, so the result lines that some rows append begin at the start of a line,
  // where the parser looks for them.
  const std::string complete = "vantor-update: updated 1\nvantor-update: records 5\n";
  const struct {
    const char* what;
    ProcessEnd end;
    bool stop;
    RunLog log;
    Verdict verdict;
  } cases[] = {
      {"status 0, no lines", Exited(0), false, Log("done\n"), Verdict::Success},
      {"status 0, complete", Exited(0), false, Log(complete), Verdict::Success},
      {"status 0, no log file", Exited(0), false, NoLog(RunLog::Missing), Verdict::Success},
      {"status 0 but an error line", Exited(0), false, Log(complete + "vantor-update: error x\n"),
       Verdict::Failure},
      {"status 1, no lines", Exited(1), false, Log("oops\n"), Verdict::Failure},
      {"status 1 though it says complete", Exited(1), false, Log(complete), Verdict::Failure},
      {"killed by a signal", Signalled(11), false, Log(complete), Verdict::Failure},
      {"could not start", NotStarted("No such file or directory"), false, Log(complete),
       Verdict::Failure},
      {"stopped by the user, ended by SIGTERM", Signalled(15), true, Log(""), Verdict::Stopped},
      {"stopped by the user, says so", Exited(143), true, Log("vantor-update: stopped\n"),
       Verdict::Stopped},
      {"stopped by the user, status 0 without lines", Exited(0), true, Log(""), Verdict::Stopped},
      {"stopped by the user, status 0 saying stopped", Exited(0), true,
       Log(complete + "vantor-update: stopped\n"), Verdict::Stopped},
      {"stopped by the user, status 1 with an error", Exited(1), true,
       Log("vantor-update: error x\n"), Verdict::Stopped},
      {"stopped by the user, but it had finished", Exited(0), true, Log(complete),
       Verdict::Success},
      {"stopped by someone else", Exited(0), false, Log("vantor-update: stopped\n"),
       Verdict::Stopped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the verdict is compared here; the texts made from it are checked in the DescribeTest
    // cases.
    EXPECT_STREQ(Name(Judge(c.end, c.stop, c.log).verdict), Name(c.verdict));
  }
}

TEST(Verdict, AnUpdaterThatNeverRanHasNoLogToShow) {
  const Outcome o =
      Judge(NotStarted("Permission denied"), false, Log("vantor-update: updated 3\n"));
  // -1 means no count was given. The log handed in says 3, so a 3 here would show that Judge had
  // read it in spite of NotStarted.
  EXPECT_EQ(o.lines.updated, -1) << "the log holds an earlier program's lines, not this run's";
  const Description d = Describe(o, "/opt/vantor/updater", "/l");
  EXPECT_EQ(d.details, "The updater /opt/vantor/updater could not be started: Permission denied.");
  EXPECT_EQ(d.logHeading, "");
  EXPECT_TRUE(d.logLines.empty());
}

// Runs Judge and Describe one after the other, so each text is checked from the raw process end,
// stop request and log. The two paths are fixed because the expected texts quote them.
class DescribeTest : public ::testing::Test {
 protected:
  // The expected details contain signal names such as "Killed" and "Terminated", which the C
  // library may translate in another locale.
  void SetUp() override { std::setlocale(LC_ALL, "C"); }
  static Description Of(const ProcessEnd& end, bool stop, const RunLog& log) {
    return Describe(Judge(end, stop, log), "/u", "/home/u/.vantor/logs/updater.log");
  }
};

TEST_F(DescribeTest, ASuccessSaysWhatChanged) {
  const Description d = Of(Exited(0), false,
                           Log("daily.vdb: updated\nvantor-update: updated 1\n"
                               "vantor-update: records 10\n"));
  EXPECT_EQ(d.title, "Update finished");
  // The order is fixed: what was updated, how many records there are, and last how the process
  // ended. A count of 1 takes the singular.
  EXPECT_EQ(d.details,
            "1 virus database was updated.\n"
            "The databases hold 10 records now.\n"
            "The updater ended with exit status 0.");
  EXPECT_EQ(d.logHeading, "The last lines of its log file /home/u/.vantor/logs/updater.log:");
  // The two result lines have become sentences in the details, so only the ordinary line is left
  // to show.
  EXPECT_THAT(d.logLines, ElementsAre("daily.vdb: updated"));
}

// A sentence appears only when its value was given: without an "updated" line nothing is said of
// databases, while "updated 0" says they were up to date. On failure and stop the database
// sentence gets "before the run ended", because the rest of the run is missing. Notes follow the
// counts, and the process end closes the text.
TEST_F(DescribeTest, TheTextsOfEachEnding) {
  const struct {
    const char* what;
    ProcessEnd end;
    bool stop;
    RunLog log;
    const char* title;
    const char* details;
  } cases[] = {
      {"nothing was new", Exited(0), false,
       Log("vantor-update: updated 0\nvantor-update: records 1\n"), "Update finished",
       "The virus databases were already up to date.\nThe databases hold 1 record now.\n"
       "The updater ended with exit status 0."},
      {"two bases", Exited(0), false, Log("vantor-update: updated 2\n"), "Update finished",
       "2 virus databases were updated.\nThe updater ended with exit status 0."},
      {"an updater without result lines", Exited(0), false, Log("fine\n"), "Update finished",
       "The updater ended with exit status 0."},
      {"a failure with its reason", Exited(1), false,
       Log("vantor-update: error the server does not answer\nvantor-update: records 4\n"),
       "Update failed",
       "Reason: the server does not answer\nThe databases hold 4 records now.\n"
       "The updater ended with exit status 1."},
      {"a failure without a reason", Exited(0), false, Log("vantor-update: error\n"),
       "Update failed",
       "The updater reported a failure without a reason.\nThe updater ended with exit status 0."},
      {"a failure by the exit status alone", Exited(3), false, Log("hm\n"), "Update failed",
       "The updater ended with exit status 3."},
      {"a crash", Signalled(9), false, Log(""), "Update failed",
       "The updater was ended by signal 9 (Killed)."},
      {"a failure after one base", Exited(1), false,
       Log("vantor-update: updated 1\nvantor-update: error disk full\n"), "Update failed",
       "Reason: disk full\n1 virus database was updated before the run ended.\n"
       "The updater ended with exit status 1."},
      {"a stop", Signalled(15), true, Log(""), "Update stopped",
       "The update was stopped before it was complete.\n"
       "The updater was ended by signal 15 (Terminated)."},
      {"a stop after two bases", Exited(143), true,
       Log("vantor-update: updated 2\nvantor-update: stopped\n"
           "vantor-update: note kept by nobody\n"),
       "Update stopped",
       "The update was stopped before it was complete.\n"
       "2 virus databases were updated before the run ended.\nkept by nobody\n"
       "The updater ended with exit status 143."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Description d = Of(c.end, c.stop, c.log);
    EXPECT_EQ(d.title, c.title);
    EXPECT_EQ(d.details, c.details);
  }
}

// The heading depends on the state of the log first and then on whether ordinary lines are left in
// it. A log of result lines alone therefore counts as one in which nothing was written, just like
// an empty one.
TEST_F(DescribeTest, WhatIsSaidOfTheLog) {
  const std::string path = "/home/u/.vantor/logs/updater.log";
  const struct {
    RunLog log;
    std::string heading;
  } cases[] = {
      {Log("a\nb\n"), "The last lines of its log file " + path + ":"},
      {Log("vantor-update: updated 1\n"),
       "The updater wrote nothing to its log file " + path + "."},
      {Log(""), "The updater wrote nothing to its log file " + path + "."},
      {NoLog(RunLog::Missing), "The updater's log file " + path + " does not exist."},
      {NoLog(RunLog::Unreadable, "Permission denied"),
       "The updater's log file " + path + " cannot be read: Permission denied."},
      {NoLog(RunLog::NoFileName), "The settings name no log file for the updater."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    const Description d = Of(Exited(0), false, c.log);
    EXPECT_EQ(d.logHeading, c.heading);
    // Only the first row's text contains "a\n", so log lines are expected there and nowhere else.
    EXPECT_EQ(d.logLines.empty(), c.log.text.find("a\n") == std::string::npos);
  }
}

// File names are plain bytes on Linux, while the window's texts have to be UTF-8. Both the
// updater's path in the details and the log's path in the heading are tried.
TEST_F(DescribeTest, FileNamesThatAreNoUtf8AreShownReadably) {
  // The bytes ff and fe occur nowhere in valid UTF-8. In the next case e9 opens a three-byte
  // sequence that the "t" after it breaks off.
  const Description d = Describe(Judge(NotStarted("Permission denied"), false, Log("")),
                                 "/opt/\xff\xfeupdater", "/l");
  EXPECT_TRUE(g_utf8_validate(d.details.c_str(), -1, nullptr)) << d.details;
  const Description missing =
      Describe(Judge(Exited(0), false, NoLog(RunLog::Missing)), "/u", "/logs/\xe9t\xe9.log");
  EXPECT_TRUE(g_utf8_validate(missing.logHeading.c_str(), -1, nullptr)) << missing.logHeading;
  // Replacing bad bytes must not cost the readable part of the name.
  EXPECT_THAT(missing.logHeading, HasSubstr("/logs/"));
}

TEST_F(DescribeTest, ATimeThatCouldNotBeSavedIsSaid) {
  Outcome o = Judge(Exited(0), false, Log(""));
  // Set by hand, since Judge is given no settings file; Describe adds its sentence when this names
  // one.
  o.unsavedIn = "/ro/vantor.ini";
  EXPECT_THAT(Describe(o, "/u", "/l").details,
              HasSubstr("The time of this update could not be saved in the settings file "
                        "/ro/vantor.ini."));
}

TEST(LastUpdate, LocalDateAndTimeToTheMinute) {
  const char* saved = std::getenv("TZ");
  // Copied at once, because the setenv below may overwrite or free the text getenv points to.
  // Afterwards saved only tells whether TZ was set at all.
  const std::string old = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  // Makes the C library read TZ again; without it the earlier zone could stay in force.
  tzset();
  // This instant is 05:06:05 in UTC, so the seconds are dropped and not rounded.
  EXPECT_EQ(updater::FormatLastUpdate(1772600765), "2026-03-04 05:06");
  setenv("TZ", "EST5", 1);
  tzset();
  // EST5 is five hours behind UTC without summer time: 05:06 becomes 00:06 on the same day, and
  // midnight is written as 00.
  EXPECT_EQ(updater::FormatLastUpdate(1772600765), "2026-03-04 00:06");
  if (saved) {
    setenv("TZ", old.c_str(), 1);
  } else {
    // An unset TZ and an empty one mean different zones, so it is removed again rather than set to
    // "".
    unsetenv("TZ");
  }
  tzset();
}

// Keeps the settings in force and the settings file apart by giving them different values:
// "Delete" and 3 in memory, "Cure" and 40 in the file. A value read back thus tells where it came
// from.
class SaveUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SaveUpdateInto takes the file to write from these settings, not from a parameter of its own.
    current_.SetMyVantorIniFile(file_);
    current_.SetValueS("InfectedFiles", "Delete");  // applied, not saved
    current_.SetValueS("LastUpdate", "unknown");
    current_.SetValueI("TotalVirusRecord", 3);
  }
  // A settings file as the program writes it, with values of its own.
  void WriteSettings() {
    // A holder of its own, so that writing the file leaves current_ as SetUp made it.
    ConfHolder saved;
    saved.SetValueS("InfectedFiles", "Cure");
    saved.SetValueS("LastUpdate", "2020-01-01 00:00");
    saved.SetValueI("TotalVirusRecord", 40);
    ASSERT_TRUE(saved.CreateIniFile(file_, ConfHolder::PartAll));
  }
  // Reads the file afresh into a new holder at each call, so nothing cached can hide what was
  // written. A failed read marks the test as failed but still returns a holder.
  ConfHolder Saved() {
    ConfHolder read;
    EXPECT_TRUE(read.ReadIniFile(file_));
    return read;
  }

  TempDir dir_{"vt-save-update"};
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string file_ = dir_ / "vantor.ini";
  ConfHolder current_;
};

TEST_F(SaveUpdateTest, OnlyTheUpdatesValuesChangeInTheFile) {
  WriteSettings();
  ASSERT_TRUE(updater::SaveUpdateInto(current_, "2026-05-06 07:08", 1234));
  const ConfHolder read = Saved();
  EXPECT_EQ(read.GetValueS("LastUpdate"), "2026-05-06 07:08");
  EXPECT_EQ(read.GetValueI("TotalVirusRecord"), 1234);
  EXPECT_EQ(read.GetValueS("InfectedFiles"), "Cure") << "what was not saved stays unsaved";
  EXPECT_EQ(current_.GetValueS("LastUpdate"), "unknown") << "the settings in force are not touched";
  struct stat st;
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds the proxy password";
}

// -1 is the same "no count" that Judge reports. The file's 40 must survive: neither -1 nor the 3
// held in memory may replace it.
TEST_F(SaveUpdateTest, AnUpdaterThatGaveNoCountLeavesTheCount) {
  WriteSettings();
  ASSERT_TRUE(updater::SaveUpdateInto(current_, "2026-05-06 07:08", -1));
  EXPECT_EQ(Saved().GetValueI("TotalVirusRecord"), 40);
  EXPECT_EQ(Saved().GetValueS("LastUpdate"), "2026-05-06 07:08");
}

// WriteSettings is not called, so there is no file to merge with and "Delete", until now only
// applied, is written along with the new time and count.
TEST_F(SaveUpdateTest, WithoutAFileTheSettingsInForceAreWritten) {
  ASSERT_TRUE(updater::SaveUpdateInto(current_, "2026-05-06 07:08", 9));
  const ConfHolder read = Saved();
  EXPECT_EQ(read.GetValueS("LastUpdate"), "2026-05-06 07:08");
  EXPECT_EQ(read.GetValueI("TotalVirusRecord"), 9);
  EXPECT_EQ(read.GetValueS("InfectedFiles"), "Delete");
}

TEST_F(SaveUpdateTest, AFileThatCannotBeWrittenIsAFailure) {
  // The parent folder is missing, so the file cannot be created.
  current_.SetMyVantorIniFile(dir_ / "no-folder/vantor.ini");
  EXPECT_FALSE(updater::SaveUpdateInto(current_, "2026-05-06 07:08", 9));
  // A folder in the settings file's place can be neither read nor replaced.
  ASSERT_EQ(mkdir(file_.c_str(), 0700), 0);
  current_.SetMyVantorIniFile(file_);
  EXPECT_FALSE(updater::SaveUpdateInto(current_, "2026-05-06 07:08", 9));
  struct stat st;
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  // The failed attempt must also leave the folder where it was.
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(NoteUpdate, SetsTheTimeAndACountThatWasGiven) {
  ConfHolder c;
  c.SetValueI("TotalVirusRecord", 5);
  updater::NoteUpdate(c, "2026-01-02 03:04", -1);
  EXPECT_EQ(c.GetValueS("LastUpdate"), "2026-01-02 03:04");
  EXPECT_EQ(c.GetValueI("TotalVirusRecord"), 5);
  // The count comes in as a long but is stored as an int, so it is capped at the largest int.
  // Plain narrowing would turn 5000000000 into 705032704, a believable but wrong number.
  updater::NoteUpdate(c, "2026-01-02 03:05", 5000000000L);
  EXPECT_EQ(c.GetValueI("TotalVirusRecord"), 2147483647) << "held as an int";
}

}  // namespace

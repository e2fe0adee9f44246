// What the updater window tells when the updater has ended, and what a
// successful run leaves in the settings: a success with what changed, a
// failure with its reason, a stop, updaters that speak no result lines,
// logs that are missing or hold earlier runs, updaters that cannot run;
// LastUpdate and the record count in the settings in force, in the
// settings file and on the options dialog's information page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <string>

#include "config/ConfHolder.h"
#include "options/OptionsDialog.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/updater/UpdaterFixture.h"
#include "tests/support/Files.h"
#include "updater/UpdateResult.h"
#include "updater/UpdaterWindow.h"

namespace updatertest {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testsupport::Exists;
using testsupport::WriteFile;

// Far beyond the moment a result that did not fail stays on screen.
constexpr auto kLongAfterTheMoment = 2000ms;

// Reads the file into a fresh holder, so the checks see what is on disk and not the values in
// force.
ConfHolder SavedSettings(const std::string& file) {
  ConfHolder saved;
  EXPECT_TRUE(saved.ReadIniFile(file)) << file;
  return saved;
}

// The options dialog opened now, as the user opens it; its labels are
// read through the widget globals of its information page.
class OptionsDialogOpen {
 public:
  OptionsDialogOpen() { on_OptionButton_clicked(nullptr, nullptr); }
  ~OptionsDialogOpen() {
    // The window may be closed already, in which case there is nothing to destroy.
    if (OptionsDialogWindow()) gtk_widget_destroy(OptionsDialogWindow());
    guitest::Drain();
  }
  // A copy would close the dialog a second time from its own destructor.
  OptionsDialogOpen(const OptionsDialogOpen&) = delete;
  OptionsDialogOpen& operator=(const OptionsDialogOpen&) = delete;
  // Reads a global label, so an OptionsDialogOpen object must be alive when this or Records is
  // called.
  static std::string LastUpdate() { return gtk_label_get_text(GTK_LABEL(last_update_time_label)); }
  static std::string Records() { return gtk_label_get_text(GTK_LABEL(total_viruses_label)); }
};

class ResultTest : public StandinUpdaterTest {
 protected:
  // The counts the tests expect follow from these bases. The local side holds 3 records in main
  // and 1 in daily, so 4 before an update; the mirror's daily has 2, so 5 after it.
  void SetUp() override {
    StandinUpdaterTest::SetUp();
    // The mirror has a newer daily base with one signature more; the main
    // base is the same on both sides.
    const std::string main =
        "#!vdb version=3\nVt.Test.A infected 56542d54455354 curable\n"
        "Vt.Test.B infected 56542d54455355 curable\nVt.Test.C adware 56542d54455356 curable\n";
    ASSERT_TRUE(WriteFile(dir_ + "/mirror/update.vrl", "main.vdb\ndaily.vdb\n"));
    ASSERT_TRUE(WriteFile(dir_ + "/mirror/main.vdb", main));
    ASSERT_TRUE(WriteFile(dir_ + "/bases/main.vdb", main));
    ASSERT_TRUE(WriteFile(dir_ + "/bases/update.vrl", "main.vdb\ndaily.vdb\n"));
    ASSERT_TRUE(WriteFile(dir_ + "/mirror/daily.vdb",
                          "#!vdb version=2\nVt.Test.D infected 56542d54455357 curable\n"
                          "Vt.Test.E infected 56542d54455358 curable\n"));
    ASSERT_TRUE(WriteFile(dir_ + "/bases/daily.vdb",
                          "#!vdb version=1\nVt.Test.D infected 56542d54455357 curable\n"));
    setenv("VT_UPDATER_SECONDS", "1", 1);
    // The settings file as saved, with a value that the settings in force
    // have changed since without saving it.
    ConfHolder saved;
    saved.SetValueS("InfectedFiles", "Cure");
    ASSERT_TRUE(saved.CreateIniFile(settings_, ConfHolder::PartAll));
    // "Cure" is on disk and "Delete" in force. An update that saved the whole configuration would
    // put "Delete" in the file, which the success test would notice.
    getMainConf().SetValueS("InfectedFiles", "Delete");
    getMainConf().SetValueS("LastUpdate", "unknown");
    // 3 differs from both 4 and 5, so a test can tell whether a run wrote the count at all.
    getMainConf().SetValueI("TotalVirusRecord", 3);
  }
};

TEST_F(ResultTest, ASuccessSaysWhatChangedIsRememberedAndClosesAfterAMoment) {
  // Replaces the long display time of the fixture, so the window closes within the wait near the
  // end. It is set before the run starts.
  guitest::ChangeInstallation([](Installation& i) { i.updaterResultShowMs = 300; });
  // The time is told to the minute, so it is formatted before and after the run. If the run goes
  // from 10:59 into 11:00, either text is accepted.
  const std::string before = updater::FormatLastUpdate(std::time(nullptr));
  ASSERT_GT(StartStandin(), 0);
  ASSERT_TRUE(WaitForResult());
  const std::string after = updater::FormatLastUpdate(std::time(nullptr));
  EXPECT_EQ(Title(), "Update finished");
  EXPECT_EQ(Icon(), GTK_STOCK_DIALOG_INFO);
  EXPECT_EQ(Details(),
            "1 virus database was updated.\nThe databases hold 5 records now.\n"
            "The updater ended with exit status 0.");
  EXPECT_EQ(LogHeading(), "The last lines of its log file " + log_ + ":");
  // The lines of both bases are shown, but no text with "vantor-update:" may appear in the log
  // view.
  EXPECT_THAT(LogText(), AllOf(HasSubstr("daily.vdb: updated"), HasSubstr("main.vdb: up to date"),
                               Not(HasSubstr("vantor-update:"))));
  EXPECT_FALSE(gtk_widget_get_visible(Widget("StopUpdaterButton")));
  EXPECT_TRUE(gtk_widget_get_visible(Widget("UpdaterCloseButton")));

  const std::string when = getMainConf().GetValueS("LastUpdate");
  EXPECT_THAT(when, MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}"));
  EXPECT_TRUE(when == before || when == after)
      << when << " is not between " << before << " and " << after;
  EXPECT_EQ(getMainConf().GetValueI("TotalVirusRecord"), 5);
  // The file must have the new time and count while the other unsaved change stays out of it.
  const ConfHolder saved = SavedSettings(settings_);
  EXPECT_EQ(saved.GetValueS("LastUpdate"), when);
  EXPECT_EQ(saved.GetValueI("TotalVirusRecord"), 5);
  EXPECT_EQ(saved.GetValueS("InfectedFiles"), "Cure") << "what was not saved stays unsaved";

  // `wd` turns null when the window is gone, which is how the tests see it close.
  EXPECT_TRUE(guitest::WaitFor([] { return wd == nullptr; })) << "the window closes by itself";

  // Opened after the run, so its labels have to come from the settings the run has just changed.
  OptionsDialogOpen options;
  EXPECT_EQ(OptionsDialogOpen::LastUpdate(), when) << "the information page shows the update";
  EXPECT_EQ(OptionsDialogOpen::Records(), "5");
}

TEST_F(ResultTest, AnOptionsDialogOpenDuringTheUpdateDoesNotTakeItBackOnApply) {
  // Opened before the run, so the dialog was filled while LastUpdate was "unknown" and the count
  // was 3. Apply must not write those back over the new values.
  OptionsDialogOpen options;
  ASSERT_GT(StartStandin(), 0);
  ASSERT_TRUE(WaitForResult());
  const std::string when = getMainConf().GetValueS("LastUpdate");
  // Without this, the comparison after Apply would also pass if the run had never set a time.
  ASSERT_NE(when, "unknown");
  on_ApplySettingsButton_clicked(nullptr, nullptr);
  EXPECT_EQ(getMainConf().GetValueS("LastUpdate"), when);
  EXPECT_EQ(getMainConf().GetValueI("TotalVirusRecord"), 5);
}

TEST_F(ResultTest, AFailureSaysWhyAndStaysUntilTheUserClosesIt) {
  // A display time of 200 ms is far shorter than the 2000 ms waited below, so a window that closed
  // by itself would be caught.
  guitest::ChangeInstallation([](Installation& i) { i.updaterResultShowMs = 200; });
  setenv("VT_UPDATER_MODE", "fail", 1);
  setenv("VT_UPDATER_FAIL_REASON", "the mirror is closed for the test", 1);
  // Kept from before the start, so the file can later be compared byte for byte.
  const std::string file = testsupport::ReadFile(settings_);
  ASSERT_GT(StartStandin(), 0);
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(Title(), "Update failed");
  EXPECT_EQ(Icon(), GTK_STOCK_DIALOG_ERROR);
  // The details count the 4 records of the unchanged local bases, while the setting stays at 3: a
  // failed run tells the number but does not remember it.
  EXPECT_EQ(Details(),
            "Reason: the mirror is closed for the test\nThe databases hold 4 records now.\n"
            "The updater ended with exit status 1.");
  EXPECT_THAT(LogText(), HasSubstr("Update failed: the mirror is closed for the test"));
  EXPECT_EQ(getMainConf().GetValueS("LastUpdate"), "unknown");
  EXPECT_EQ(getMainConf().GetValueI("TotalVirusRecord"), 3);
  EXPECT_EQ(testsupport::ReadFile(settings_), file) << "the settings file is left alone";

  // Here the wait is meant to time out, so this check takes the full 2000 ms when it passes.
  EXPECT_FALSE(guitest::WaitFor([] { return wd == nullptr; }, kLongAfterTheMoment))
      << "a failure waits for the user";
  ASSERT_TRUE(gtk_widget_get_visible(Widget("UpdaterCloseButton")));
  gtk_button_clicked(GTK_BUTTON(Widget("UpdaterCloseButton")));
  EXPECT_EQ(wd, nullptr);
  EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
}

TEST_F(ResultTest, AStopIsToldAsAStopAndClosesAfterAMoment) {
  guitest::ChangeInstallation([](Installation& i) { i.updaterResultShowMs = 300; });
  setenv("VT_UPDATER_MODE", "slow", 1);
  // Removes the value that SetUp gave. It has to happen before the start, because the updater
  // takes its environment from this process then.
  unsetenv("VT_UPDATER_SECONDS");
  const pid_t group = StartStandin();
  ASSERT_GT(group, 0);
  gtk_button_clicked(GTK_BUTTON(Widget("StopUpdaterButton")));
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(Title(), "Update stopped");
  EXPECT_EQ(Icon(), GTK_STOCK_DIALOG_WARNING);
  // 143 is 128 + 15, the usual exit status after SIGTERM. It is told as an exit status and not as
  // a signal, because the updater ended itself with that number.
  EXPECT_EQ(Details(),
            "The update was stopped before it was complete.\nThe databases hold 4 records now.\n"
            "The updater ended with exit status 143.");
  EXPECT_THAT(LogText(), HasSubstr("Update stopped"));
  EXPECT_EQ(getMainConf().GetValueS("LastUpdate"), "unknown");
  EXPECT_TRUE(guitest::WaitFor([] { return wd == nullptr; })) << "the window closes by itself";
  // Checks the whole group, so a helper left behind by the updater would show up as well as the
  // updater itself. Ended processes that are not yet reaped do not count.
  EXPECT_TRUE(LiveMembers(group).empty());
}

// Updaters of other makers write no result lines: the window tells their
// exit status and the last lines of their log.
TEST_F(UpdaterTest, AnUpdaterWithoutResultLinesIsJudgedByItsExitStatus) {
  // In the crash case the shell sends the signal to itself, so the process ends by signal 11 and
  // has no exit status. The window must tell these two endings apart.
  const struct {
    const char* what;
    const char* end;
    const char* title;
    const char* details;
    bool remembered;
  } cases[] = {
      {"success", "exit 0", "Update finished", "The updater ended with exit status 0.", true},
      {"failure", "exit 2", "Update failed", "The updater ended with exit status 2.", false},
      {"crash", "kill -SEGV $$", "Update failed",
       "The updater was ended by signal 11 (Segmentation fault).", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Start waits for this file to exist, and the one from the previous round would end that wait
    // at once.
    unlink(record_.c_str());
    getMainConf().SetValueS("LastUpdate", "unknown");
    // Any number would do that no run could produce here; it must survive, since these updaters
    // give no count.
    getMainConf().SetValueI("TotalVirusRecord", 77);
    Updater(std::string("for i in 1 2 3 4 5 6 7 8 9 10; do echo \"vendor line $i\" >> '") + log_ +
            "'; done\n" + c.end);
    ASSERT_GT(Start(), 0);
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(Title(), c.title);
    EXPECT_EQ(Details(), c.details);
    EXPECT_EQ(LogHeading(), "The last lines of its log file " + log_ + ":");
    EXPECT_EQ(LogText(),
              "vendor line 3\nvendor line 4\nvendor line 5\nvendor line 6\nvendor line 7\n"
              "vendor line 8\nvendor line 9\nvendor line 10");
    // Compares two truth values: the time must have changed after the success and must still be
    // "unknown" after both failures.
    EXPECT_EQ(getMainConf().GetValueS("LastUpdate") != "unknown", c.remembered);
    EXPECT_EQ(getMainConf().GetValueI("TotalVirusRecord"), 77) << "no count was given";
    // The fixture keeps results on screen for 60 seconds, so the window is destroyed by hand
    // before the next round starts.
    gtk_widget_destroy(wd);
    EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
  }
}

TEST_F(UpdaterTest, WhatIsToldWhenTheLogTellsNothing) {
  const struct {
    const char* what;
    // A function, so it runs in its own round; the last case thereby writes its old log just
    // before its updater starts.
    std::function<std::string()> logName;  // the settings' UD_LogFileName
    std::string body;
    std::string heading;
  } cases[] = {
      {"no log file", [this] { return dir_ + "/none.log"; }, "exit 0",
       "The updater's log file " + dir_ + "/none.log does not exist."},
      {"no log file named", [] { return std::string(); }, "exit 0",
       "The settings name no log file for the updater."},
      {"only earlier runs in it",
       [this] {
         // The old log has a line that reads like an error. If it were counted for this run, the
         // title would not be "Update finished". EXPECT is used because ASSERT cannot stand in a
         // function that returns a value.
         EXPECT_TRUE(WriteFile(log_, "vantor-update: error of an earlier run\nearlier line\n"));
         return log_;
       },
       "exit 0", "The updater wrote nothing to its log file " + dir_ + "/updater.log."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(record_.c_str());
    // Set before the start, so the run works with the log name of its own case.
    getMainConf().SetValueS("UD_LogFileName", c.logName());
    Updater(c.body);
    ASSERT_GT(Start(), 0);
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(Title(), "Update finished") << "the log alone makes no failure";
    EXPECT_EQ(LogHeading(), c.heading);
    // Only the scrolled lines are hidden; the heading stays, as it tells why there are none.
    EXPECT_FALSE(gtk_widget_get_visible(Widget("UpdaterLogScroll"))) << "no lines to show";
    gtk_widget_destroy(wd);
    EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
  }
}

TEST_F(UpdaterTest, OnlyWhatTheRunWroteCounts) {
  ASSERT_TRUE(WriteFile(log_, "vantor-update: error of an earlier run\nearlier line\n"));
  // Appends with >>, so the old lines remain in front of the new one. Showing just "this run"
  // means the window starts reading where the log ended before the run.
  Updater("echo 'this run' >> '" + log_ + "'\nexit 0");
  ASSERT_GT(Start(), 0);
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(Title(), "Update finished");
  EXPECT_EQ(LogText(), "this run");
}

// Whatever keeps the updater from running, the window says what and why
// and waits for the user; nothing is left running.
TEST_F(UpdaterTest, AnUpdaterThatCannotRunIsAFailureWithItsReason) {
  guitest::ChangeInstallation([](Installation& i) { i.updaterResultShowMs = 200; });
  const std::string dir = dir_;
  // The reasons are the system's texts for the failed exec. A script with a missing interpreter
  // gives "No such file or directory" although the script exists. The empty file must fail with
  // "Exec format error", so a start that passes such files on to the shell, as execvp does, would
  // not meet this case.
  const struct {
    const char* what;
    std::function<std::string()> make;  // returns the updater's path
    const char* reason;
  } cases[] = {
      {"missing", [dir] { return dir + "/no-such-updater"; }, "No such file or directory"},
      {"a folder",
       [dir] {
         mkdir((dir + "/folder").c_str(), 0755);
         return dir + "/folder";
       },
       "Permission denied"},
      {"not executable", [dir] { return Program(dir + "/plain", "#!/bin/sh\nexit 0\n", 0644); },
       "Permission denied"},
      {"missing interpreter",
       [dir] { return Program(dir + "/nointerp", "#!/no/such/interpreter\nexit 0\n"); },
       "No such file or directory"},
      {"empty executable", [dir] { return Program(dir + "/empty", ""); }, "Exec format error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string program = c.make();
    UseUpdater(program);
    ::testing::internal::CaptureStderr();
    // Start is not used here, because it waits for a record that these programs never write.
    on_UpdateButton_clicked(nullptr, nullptr);
    // The outcome is kept and checked only after the capture of standard error has ended; an
    // ASSERT that failed in between would leave the capture on.
    const bool told = WaitForResult();
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(wd, nullptr);
    ASSERT_TRUE(told);
    EXPECT_EQ(Title(), "Update failed");
    EXPECT_EQ(Details(), "The updater " + program + " could not be started: " + c.reason + ".");
    EXPECT_FALSE(gtk_widget_get_visible(Widget("UpdaterLogBox"))) << "it wrote no log";
    // As for other failures, the window has to outlast its 200 ms display time.
    EXPECT_FALSE(guitest::WaitFor([] { return wd == nullptr; }, kLongAfterTheMoment));
    gtk_button_clicked(GTK_BUTTON(Widget("UpdaterCloseButton")));
    EXPECT_EQ(wd, nullptr);
    EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); })) << "nothing runs";
  }
}

TEST_F(UpdaterTest, ATimeThatCannotBeSavedIsSaid) {
  // The folder does not exist, so the save fails whatever rights the test runs with; taking away
  // write permission would not stop root.
  const std::string unwritable = dir_ + "/no-folder/vantor.ini";
  getMainConf().SetMyVantorIniFile(unwritable);
  Updater("exit 0");
  ASSERT_GT(Start(), 0);
  ASSERT_TRUE(WaitForResult());
  // Failing to save the time does not turn the update into a failure; it just adds a sentence to
  // the details.
  EXPECT_EQ(Title(), "Update finished");
  EXPECT_THAT(Details(), HasSubstr("The time of this update could not be saved in the settings "
                                   "file " +
                                   unwritable + "."));
  EXPECT_NE(getMainConf().GetValueS("LastUpdate"), "unknown") << "the settings in force have it";
  EXPECT_FALSE(Exists(unwritable));
}

TEST_F(UpdaterTest, ARunWithoutItsWindowIsStillRemembered) {
  // Gives a known start value, so a remembered time can be told from an older one.
  getMainConf().SetValueS("LastUpdate", "unknown");
  // The half second keeps the updater running until the window below has been closed.
  Updater("sleep 0.5\nexit 0");
  ASSERT_GT(Start(), 0);
  guitest::CloseWithFrame(wd);
  guitest::Drain();
  // The window is gone, so waiting for its result is no use; the end of the run is the signal
  // instead.
  EXPECT_TRUE(guitest::WaitFor([] { return !updater::AnyRunActive(); }));
  EXPECT_NE(getMainConf().GetValueS("LastUpdate"), "unknown");
  // The test does not write the settings file itself, so reading the same time from it shows that
  // the run saved it without a window.
  EXPECT_EQ(SavedSettings(settings_).GetValueS("LastUpdate"),
            getMainConf().GetValueS("LastUpdate"));
}

}  // namespace
}  // namespace updatertest

// The Schedule dialog on its interface file: what it shows of the settings,
// what Apply installs (a systemd user timer, or a crontab line where no user
// instance runs, through stand-ins of systemctl and crontab), what it keeps,
// and that the window answers while Apply works.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "cli/ScheduleDialog.h"
#include "config/ConfHolder.h"
#include "config/ProgramSettings.h"
#include "history/RunRecorder.h"
#include "history/Store.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/Files.h"

namespace scheduletest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Quotes a string for the shell. A single quote cannot stand inside single quotes, so the string
// is closed, an escaped quote added and the string opened again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the dialog against a home folder of its own, with shell scripts in place of systemctl and
// crontab. The scripts take their behaviour from files in that home: a test writes systemd-state,
// enable-fails or enable-slow before Apply, and reads systemctl.log or crontab.table after it.
class ScheduleDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // HOME is changed first, so that the configuration and settings set up afresh below belong to
    // the temporary home and not to the user's own.
    setenv("HOME", home_.path().c_str(), 1);
    getMainConf() = ConfHolder();
    ASSERT_EQ(mkdir((home_ / ".vantor").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(bin_.c_str(), 0700), 0);
    // Drops the settings held from an earlier test, so that they are read again under the new
    // home.
    ForgetProgramSettings();
    guitest::ChangeInstallation(
        [](Installation& i) { i.gladeDir = std::string(VT_SOURCE_DATA_DIR) + "/glade"; });
    // systemctl as a user instance answers, and crontab on a table of the test's.
    const std::string units = home_ / ".config/systemd/user";
    // The script logs its arguments on each call. It answers is-system-running with the state
    // file's text, or with "running" when there is none, and succeeds only for "running". For
    // enable, the file enable-slow adds a sleep of 2 seconds, and enable-fails an error on stderr
    // with exit status 1. Other calls just succeed.
    WriteProgram("systemctl",
                 "printf '%s\\n' \"$*\" >> " + Quoted(home_ / "systemctl.log") +
                     "\n"
                     "state=$(cat " +
                     Quoted(home_ / "systemd-state") +
                     " 2>/dev/null || echo running)\n"
                     "case \"$*\" in\n"
                     "  '--user is-system-running') echo \"$state\"; [ \"$state\" = running ] ;;\n"
                     "  '--user enable '*)\n"
                     "    [ -e " +
                     Quoted(home_ / "enable-slow") +
                     " ] && sleep 2\n"
                     "    if [ -e " +
                     Quoted(home_ / "enable-fails") +
                     " ]; then echo 'Failed to enable unit: Access denied' >&2; exit 1; fi ;;\n"
                     "esac\n");
    const std::string table = Quoted(home_ / "crontab.table");
    // With -l the script prints the table, or fails as crontab does for a user who has none. With
    // - it replaces the whole table by its input, so lines that the installer does not write back
    // are lost.
    WriteProgram("crontab",
                 "case \"$1\" in\n"
                 "  -l) [ -e " +
                     table + " ] || { echo \"no crontab for $(id -un)\" >&2; exit 1; }; cat " +
                     table +
                     " ;;\n"
                     "  -) cat > " +
                     table +
                     " ;;\n"
                     "esac\n");
    schedule::Installer installer;
    installer.systemctl = bin_ + "/systemctl";
    installer.crontab = bin_ + "/crontab";
    installer.unitFolder = units;
    installer.timeoutSeconds = 120;
    SetScheduleInstaller(installer);
    // This path is only written into the unit or the crontab line; no such program is created
    // here, and no test runs it.
    SetScheduleCommand(home_ / "bin/vantor-scan");
  }
  void TearDown() override {
    // Apply can go on after its dialog was closed. It must end before the fixture goes, because
    // the scripts and the files it works on lie in the temporary home.
    guitest::WaitFor([] { return !ScheduleApplying(); }, std::chrono::seconds(120));
    // A test may have closed the dialog itself, and the pointer is null then.
    if (ScheduleDialog) gtk_widget_destroy(ScheduleDialog);
    guitest::Drain();
    ForgetProgramSettings();
  }

  void WriteProgram(const std::string& name, const std::string& body) {
    const std::string path = bin_ + "/" + name;
    ASSERT_TRUE(WriteFile(path, "#!/bin/sh\n" + body));
    // The scripts are started as programs, so the owner needs the right to execute them.
    ASSERT_EQ(chmod(path.c_str(), 0700), 0);
  }
  void Open() {
    // Calls the menu item's handler directly, without the main window that holds the item.
    on_ScheduleItem_activate(nullptr, nullptr);
    guitest::Drain();
    ASSERT_NE(ScheduleDialog, nullptr);
  }
  // Only switches a button on. Notify, a box that has to be cleared, is set directly by the test
  // that needs it off.
  void Set(GtkWidget* toggle) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), TRUE);
    guitest::Drain();
  }
  void Time(int hour, int minute) {
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(ScheduleHour), hour);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(ScheduleMinute), minute);
  }
  // Presses Apply and waits until it has done its work.
  void Apply() {
    gtk_button_clicked(GTK_BUTTON(ScheduleApplyButton));
    // The work goes on after the click returns, so the wait is for ScheduleApplying to turn false.
    // The last Drain lets the dialog take in the outcome before a test reads it.
    ASSERT_TRUE(guitest::WaitFor([] { return !ScheduleApplying(); }, std::chrono::seconds(120)));
    guitest::Drain();
  }
  std::string Message() { return gtk_label_get_text(GTK_LABEL(ScheduleMessage)); }
  std::string Unit(const char* name) {
    return ReadFile(home_ / (std::string(".config/systemd/user/") + name));
  }
  // The settings as a new start of the program reads them.
  std::unique_ptr<ProgramSettings> Saved() {
    // A new object loaded from the file, so a value that Apply changed only in memory would not be
    // seen here. The check is an EXPECT because ASSERT needs a function that returns nothing.
    auto saved = std::make_unique<ProgramSettings>(
        ProgramSettingsFile(getMainConf().GetValueS("GUI_MyIniFileName")));
    EXPECT_TRUE(saved->Load());
    return saved;
  }

  // Declared before bin_, whose initial value is made from it; members are set up in the order of
  // their declaration.
  TempDir home_{"vt-schedule-dialog"};
  std::string bin_ = home_ / "bin";
};

TEST_F(ScheduleDialogTest, ItShowsTheChoiceKeptInTheSettings) {
  ProgramSettings& settings = TheProgramSettings();
  settings.Set(ProgramKeys::kScheduleFrequency, std::string("weekly"));
  settings.Set(ProgramKeys::kScheduleWeekday, 5);
  settings.Set(ProgramKeys::kScheduleHour, 22);
  settings.Set(ProgramKeys::kScheduleMinute, 45);
  settings.Set(ProgramKeys::kScheduleSavedTargets, false);
  settings.Set(ProgramKeys::kScheduleFolders, {"/srv/share", "/home/ann/Downloads"});
  settings.Set(ProgramKeys::kScheduleNotify, false);
  Open();
  EXPECT_TRUE(guitest::Active(ScheduleWeekly));
  // The setting counts weekdays from 1, the combo box from 0: day 5 is entry 4.
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(ScheduleWeekday)), 4);
  EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(ScheduleHour)), 22);
  EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(ScheduleMinute)), 45);
  EXPECT_TRUE(guitest::Active(ScheduleChosenFolders));
  EXPECT_EQ(guitest::ColumnTexts(gtk_tree_view_get_model(GTK_TREE_VIEW(ScheduleFolderList)), 0),
            (std::vector<std::string>{"/srv/share", "/home/ann/Downloads"}));
  EXPECT_FALSE(guitest::Active(ScheduleNotify));
  EXPECT_TRUE(gtk_widget_get_sensitive(ScheduleWeekday));
  EXPECT_TRUE(gtk_widget_get_sensitive(ScheduleAddFolder));
  // The date and the offset depend on the day and place of the test, so only their form is
  // checked; the time must be the one in the settings.
  EXPECT_THAT(gtk_label_get_text(GTK_LABEL(ScheduleNextRun)),
              testing::MatchesRegex("Next run: [0-9-]{10} 22:45:00 [+-][0-9:]{5}"));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(ScheduleLastRun)), "Last run: none yet.");
}

TEST_F(ScheduleDialogTest, WhatCanBeChosenFollowsTheChoice) {
  Open();
  // The table holds the addresses of the global widget pointers and follows them when a case is
  // run. The cases run in one dialog, each from the state the last one left, so a field has to be
  // switched off again too: the weekday is on in the third case and off in the fourth.
  struct Case {
    GtkWidget** frequency;
    GtkWidget** targets;
    bool weekday, time, folders;
  } cases[] = {
      {&ScheduleOff, &ScheduleSavedTargets, false, false, false},
      {&ScheduleDaily, &ScheduleSavedTargets, false, true, false},
      {&ScheduleWeekly, &ScheduleSavedTargets, true, true, false},
      {&ScheduleDaily, &ScheduleChosenFolders, false, true, true},
      {&ScheduleOff, &ScheduleChosenFolders, false, false, false},
  };
  for (const Case& c : cases) {
    Set(*c.targets);
    Set(*c.frequency);
    SCOPED_TRACE(gtk_button_get_label(GTK_BUTTON(*c.frequency)));
    // gboolean is an int; comparing with FALSE gives a bool that can be checked against the table.
    EXPECT_EQ(gtk_widget_get_sensitive(ScheduleWeekday) != FALSE, c.weekday);
    EXPECT_EQ(gtk_widget_get_sensitive(ScheduleHour) != FALSE, c.time);
    EXPECT_EQ(gtk_widget_get_sensitive(ScheduleMinute) != FALSE, c.time);
    EXPECT_EQ(gtk_widget_get_sensitive(ScheduleNotify) != FALSE, c.time);
    // The folder list needs both choices: folders of its own and a schedule that is on. The last
    // case has chosen folders but is off, so the list stays closed.
    EXPECT_EQ(gtk_widget_get_sensitive(ScheduleFolderList) != FALSE, c.folders);
    EXPECT_EQ(gtk_widget_get_sensitive(ScheduleAddFolder) != FALSE, c.folders);
  }
}

TEST_F(ScheduleDialogTest, ApplyInstallsASystemdTimerAndKeepsTheChoice) {
  Open();
  Set(ScheduleDaily);
  Time(2, 30);
  Apply();
  EXPECT_EQ(Message(), "The schedule is installed as a systemd user timer.");
  // The service has each argument in quotes of its own. No folders are named, because the scan
  // takes the saved targets, and --notify is there because Notify was left on.
  EXPECT_THAT(Unit("vantorgui-scheduled-scan.service"),
              HasSubstr("\nExecStart=\"" + home_ / "bin/vantor-scan" +
                        "\" \"--scheduled\" \"--quiet\" \"--notify\"\n"));
  // The date part is open, which means every day; hour and minute are filled up to two digits.
  EXPECT_THAT(Unit("vantorgui-scheduled-scan.timer"), HasSubstr("\nOnCalendar=*-*-* 02:30:00\n"));
  EXPECT_THAT(ReadFile(home_ / "systemctl.log"),
              HasSubstr("--user enable vantorgui-scheduled-scan.timer\n"));
  const std::unique_ptr<ProgramSettings> saved = Saved();
  EXPECT_EQ(saved->Get(ProgramKeys::kScheduleFrequency), "daily");
  EXPECT_EQ(saved->Get(ProgramKeys::kScheduleHour), 2);
  EXPECT_EQ(saved->Get(ProgramKeys::kScheduleMinute), 30);
  EXPECT_TRUE(saved->Get(ProgramKeys::kScheduleSavedTargets));
  EXPECT_THAT(gtk_label_get_text(GTK_LABEL(ScheduleNextRun)),
              testing::MatchesRegex("Next run: [0-9-]{10} 02:30:00 [+-][0-9:]{5}"));
}

// Where no systemd user instance runs, the schedule is a line of the crontab,
// here weekly over folders of its own, one of them chosen in the chooser.
TEST_F(ScheduleDialogTest, WithoutASystemdUserInstanceItIsALineOfTheCrontab) {
  // With this state the script prints "offline" and exits with 1, which sends the installer to the
  // crontab.
  ASSERT_TRUE(WriteFile(home_ / "systemd-state", "offline\n"));
  // Lines of the user's own, which must come through both the install and the removal unchanged.
  ASSERT_TRUE(WriteFile(home_ / "crontab.table", "MAILTO=ann\n0 1 * * * backup\n"));
  // The blank in the name shows whether the folder is quoted in the crontab line.
  const std::string folder = home_ / "scan me";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  Open();
  Set(ScheduleWeekly);
  // Entry 6 is the last day of the week: it is kept as 7 in the settings and written as 0, Sunday,
  // in the crontab.
  gtk_combo_box_set_active(GTK_COMBO_BOX(ScheduleWeekday), 6);
  Time(4, 5);
  Set(ScheduleChosenFolders);
  guitest::AnswerChooser(folder);
  gtk_button_clicked(GTK_BUTTON(ScheduleAddFolder));
  guitest::Drain();
  EXPECT_EQ(guitest::ColumnTexts(gtk_tree_view_get_model(GTK_TREE_VIEW(ScheduleFolderList)), 0),
            (std::vector<std::string>{folder}));
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(ScheduleNotify), FALSE);
  Apply();
  EXPECT_EQ(Message(), "The schedule is installed in your crontab.");
  // The line reads minute 5, hour 4, any day of the month, any month, Sunday. There is no
  // --notify, as the box was cleared; -- ends the options before the folder, and the comment at
  // the end marks the line as the program's own.
  EXPECT_EQ(ReadFile(home_ / "crontab.table"),
            "MAILTO=ann\n0 1 * * * backup\n5 4 * * 0 " + home_ / "bin/vantor-scan" +
                " --scheduled --quiet -- '" + folder + "' # vantorgui-scheduled-scan\n");
  const std::unique_ptr<ProgramSettings> saved = Saved();
  EXPECT_EQ(saved->Get(ProgramKeys::kScheduleFrequency), "weekly");
  EXPECT_EQ(saved->Get(ProgramKeys::kScheduleWeekday), 7);
  EXPECT_FALSE(saved->Get(ProgramKeys::kScheduleSavedTargets));
  EXPECT_EQ(saved->Get(ProgramKeys::kScheduleFolders), (std::vector<std::string>{folder}));
  EXPECT_FALSE(saved->Get(ProgramKeys::kScheduleNotify));

  // Off takes the line away and leaves the others.
  Set(ScheduleOff);
  Apply();
  EXPECT_EQ(Message(), "Scheduled scans are off.");
  EXPECT_EQ(ReadFile(home_ / "crontab.table"), "MAILTO=ann\n0 1 * * * backup\n");
  EXPECT_EQ(Saved()->Get(ProgramKeys::kScheduleFrequency), "off");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(ScheduleNextRun)),
               "Next run: none, scheduled scans are off.");
}

TEST_F(ScheduleDialogTest, AnInstallThatFailsSaysWhyAndKeepsTheChoiceBefore) {
  // Only the file's existence counts; the script does not read it.
  ASSERT_TRUE(WriteFile(home_ / "enable-fails", ""));
  Open();
  Set(ScheduleDaily);
  Apply();
  EXPECT_THAT(Message(), HasSubstr("Failed to enable unit: Access denied"));
  // The choice is saved only once the install has succeeded, so "daily" must not have reached the
  // file.
  EXPECT_EQ(Saved()->Get(ProgramKeys::kScheduleFrequency), "off");
  // Apply can be pressed again after a failure.
  EXPECT_TRUE(gtk_widget_get_sensitive(ScheduleApplyButton));
}

TEST_F(ScheduleDialogTest, ChosenFoldersWithoutAFolderAreRefused) {
  Open();
  Set(ScheduleDaily);
  Set(ScheduleChosenFolders);
  // Clicked directly, without the helper that waits, to see that no work was started at all.
  gtk_button_clicked(GTK_BUTTON(ScheduleApplyButton));
  guitest::Drain();
  EXPECT_FALSE(ScheduleApplying());
  EXPECT_EQ(Message(), "Add a folder to scan, or choose the targets saved in the main window.");
  // systemctl was not called even once, neither on opening the dialog nor by the refused Apply.
  EXPECT_EQ(ReadFile(home_ / "systemctl.log"), "");
}

// systemctl may take its time: the dialog answers meanwhile and Apply
// cannot be pressed twice; closing it does not lose what Apply keeps.
TEST_F(ScheduleDialogTest, TheWindowAnswersWhileApplyWorks) {
  ASSERT_TRUE(WriteFile(home_ / "enable-slow", ""));
  Open();
  Set(ScheduleDaily);
  // The helper Apply would wait for the end, but the checks below are about the time while the
  // work is still going on.
  gtk_button_clicked(GTK_BUTTON(ScheduleApplyButton));
  guitest::Drain();
  EXPECT_TRUE(ScheduleApplying());
  EXPECT_EQ(Message(), "The schedule is being installed…");
  EXPECT_FALSE(gtk_widget_get_sensitive(ScheduleApplyButton));
  // The loop keeps turning: a timeout of 50 ms comes while the helper sleeps.
  bool ticked = false;
  // The comma sets the flag first and then returns FALSE, which removes the timeout after one
  // call. The flag is a local variable, so the test waits for the timeout before it goes on.
  g_timeout_add(
      50, [](gpointer flag) -> gboolean { return *static_cast<bool*>(flag) = true, FALSE; },
      &ticked);
  EXPECT_TRUE(guitest::WaitFor([&] { return ticked; }));
  // The script sleeps for 2 seconds, so the work is still going on when the 50 ms are over.
  EXPECT_TRUE(ScheduleApplying());
  gtk_button_clicked(GTK_BUTTON(
      glade_xml_get_widget(glade_get_widget_tree(ScheduleDialog), "ScheduleCloseButton")));
  guitest::Drain();
  // The dialog is gone while the work goes on, so its end must not depend on the widgets.
  EXPECT_EQ(ScheduleDialog, nullptr);
  ASSERT_TRUE(guitest::WaitFor([] { return !ScheduleApplying(); }, std::chrono::seconds(120)));
  guitest::Drain();
  // The choice is saved although the dialog was closed before the install had ended.
  EXPECT_EQ(Saved()->Get(ProgramKeys::kScheduleFrequency), "daily");
}

TEST_F(ScheduleDialogTest, TheLastScheduledRunComesFromTheHistory) {
  history::RunRecord run;
  run.origin = history::RunOrigin::Scheduled;
  run.start = *history::ParseTimestamp("2024-05-03T03:00:02.000000+02:00");
  run.end = *history::ParseTimestamp("2024-05-03T03:04:00.000000+02:00");
  run.detections = 2;
  // A newer run, but started from the window: the dialog must pass over it and show the older
  // scheduled one.
  history::RunRecord later = run;
  later.origin = history::RunOrigin::Window;
  // One hour later in microseconds. The LL is needed, as 3,600,000,000 does not fit a 32-bit int.
  later.start.usec += 3600 * 1000000LL;
  later.end.usec += 3600 * 1000000LL;
  history::Store store = history::UserHistory();
  // Add returns an empty string when the record was not stored. Both records must be in place
  // before the dialog opens.
  ASSERT_NE(store.Add(run), "");
  ASSERT_NE(store.Add(later), "");
  Open();
  // The start appears with the record's own offset and without the fraction of a second. The run
  // from the window would have shown 04:00:02.
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(ScheduleLastRun)),
               "Last run: 2024-05-03 03:00:02 +02:00, finished, 2 detections.");
}

}  // namespace
}  // namespace scheduletest

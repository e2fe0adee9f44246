// The options dialog: opening, the general, programs and information
// pages, Apply, Set default, and the settings file commands.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "OptionsFixture.h"
#include "config/ConfHolder.h"
#include "options/AdvancedDialog.h"
#include "options/OptionsDialog.h"
#include "tests/gui/GuiTestSupport.h"

namespace optionstest {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Returns the text as displayed, without markup, unlike gtk_label_get_label.
std::string LabelText(GtkWidget* label) {
  return gtk_label_get_text(GTK_LABEL(label));
}
// The view owns the model returned here, so callers must not unref it.
GtkTreeModel* Model(GtkWidget* view) {
  return gtk_tree_view_get_model(GTK_TREE_VIEW(view));
}

class OptionsDialogTest : public DialogTest {};

// The values are set before OpenOptions because the dialog takes its working copy when it opens.
// Changing the settings in force afterwards would not reach the widgets checked here.
TEST_F(OptionsDialogTest, OpeningFillsEveryPageFromTheSettingsInForce) {
  ConfHolder& main = getMainConf();
  main.SetValueS("GUI_ScannerPath", "/srv/scanner");
  main.SetValueB("GUI_AutoSaveSettingsAtExit", false);
  main.SetValueB("GUI_AutoClearStatisticAtExit", true);
  // GetValueV hands out a reference, so the assignment replaces the list inside the settings.
  main.GetValueV("ExcludePaths") = {"/proc", "/mnt/backup"};
  main.SetValueS("GUI_UpdaterPath", "/srv/updater");
  main.SetValueS("UD_ProxyLogin", "alice");
  main.SetValueS("UD_ProxyPassword", "s3cret");
  main.SetValueS("EngineVersion", "7.1.3");
  main.SetValueS("ShellVersion", "2.1.0");
  main.SetValueS("LastUpdate", "2026-12-01 10:00");
  main.SetValueI("TotalVirusRecord", 123456789);

  ASSERT_NE(OpenOptions(), nullptr);
  EXPECT_EQ(EntryText(Options("ScannerPathEntry")), "/srv/scanner");
  EXPECT_FALSE(Active(Options("AutoSaveSettingsAtExit")));
  EXPECT_TRUE(Active(Options("ClearStatisticsAtCheckButton")));
  // The paths are in column 1 of this model, not in column 0.
  EXPECT_THAT(Column(Model(Options("ExcludePathList")), 1), ElementsAre("/proc", "/mnt/backup"));
  EXPECT_EQ(EntryText(Options("UpdaterPathEntry")), "/srv/updater");
  EXPECT_EQ(EntryText(Options("ProxyLogin")), "alice");
  EXPECT_EQ(EntryText(Options("ProxyPassword")), "s3cret");
  EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(Options("ProxyPassword"))))
      << "the proxy password is shown masked";
  EXPECT_EQ(LabelText(Options("engine_ver_label")), "7.1.3");
  EXPECT_EQ(LabelText(Options("shell_ver_label")), "2.1.0");
  EXPECT_EQ(LabelText(Options("last_update_time_label")), "2026-12-01 10:00");
  EXPECT_EQ(LabelText(Options("total_viruses_label")), "123456789");
  // The widget globals name this dialog's widgets.
  EXPECT_EQ(ScannerPathEntry, Options("ScannerPathEntry"));
  EXPECT_EQ(total_viruses_label, Options("total_viruses_label"));
}

// Each edit fires the widget's own handler, which writes to the working copy at once. Apply is the
// only step here that moves the values on to the settings in force.
TEST_F(OptionsDialogTest, EditsGoToTheWorkingCopyOnlyUntilApply) {
  ASSERT_NE(OpenOptions(), nullptr);
  Type(Options("ScannerPathEntry"), "/edited/scanner");
  Type(Options("UpdaterPathEntry"), "/edited/updater");
  Type(Options("ProxyLogin"), "bob");
  // The space and the quote show that the password is stored character for character.
  Type(Options("ProxyPassword"), "pa ss\"word");
  SetActive(Options("AutoSaveSettingsAtExit"), false);
  SetActive(Options("ClearStatisticsAtCheckButton"), true);

  EXPECT_EQ(OptionsConf.GetValueS("GUI_ScannerPath"), "/edited/scanner");
  EXPECT_EQ(OptionsConf.GetValueS("UD_ProgramPath"), "/edited/scanner")
      << "the scanner path is also the updater's program path";
  EXPECT_EQ(OptionsConf.GetValueS("GUI_UpdaterPath"), "/edited/updater");
  EXPECT_EQ(OptionsConf.GetValueS("UD_ProxyLogin"), "bob");
  EXPECT_EQ(OptionsConf.GetValueS("UD_ProxyPassword"), "pa ss\"word");
  EXPECT_FALSE(OptionsConf.GetValueB("GUI_AutoSaveSettingsAtExit"));
  EXPECT_TRUE(OptionsConf.GetValueB("GUI_AutoClearStatisticAtExit"));

  // A newly built holder gives the expected values, so the test does not repeat the default paths.
  const ConfHolder defaults;
  EXPECT_EQ(getMainConf().GetValueS("GUI_ScannerPath"), defaults.GetValueS("GUI_ScannerPath"));
  EXPECT_EQ(getMainConf().GetValueS("UD_ProxyPassword"), "");

  Click(Options("ApplySettingsButton"));
  EXPECT_EQ(getMainConf().GetValueS("GUI_ScannerPath"), "/edited/scanner");
  EXPECT_EQ(getMainConf().GetValueS("UD_ProxyPassword"), "pa ss\"word");
  EXPECT_TRUE(getMainConf().GetValueB("GUI_AutoClearStatisticAtExit"));
  EXPECT_NE(OptionsDialogWindow(), nullptr) << "Apply leaves the dialog open";
  EXPECT_FALSE(Exists(getMainConf().GetMyVantorIniFile())) << "Apply alone writes no file";
}

// Follows one edit to its end: "/not/applied" exists only in the working copy, and reopening
// overwrites that copy from the settings in force, which still hold "/applied".
TEST_F(OptionsDialogTest, ReopeningAfterCloseDiscardsUnappliedEdits) {
  getMainConf().SetValueS("GUI_ScannerPath", "/applied");
  ASSERT_NE(OpenOptions(), nullptr);
  Type(Options("ScannerPathEntry"), "/not/applied");
  gtk_widget_destroy(OptionsDialogWindow());
  guitest::Drain();
  EXPECT_EQ(OptionsDialogWindow(), nullptr);
  // Destroying the dialog has to reset the widget globals, or code that checks them for null would
  // use a freed widget.
  EXPECT_EQ(ScannerPathEntry, nullptr) << "nothing names a widget of the closed dialog";

  ASSERT_NE(OpenOptions(), nullptr);
  EXPECT_EQ(EntryText(Options("ScannerPathEntry")), "/applied");
  EXPECT_EQ(OptionsConf.GetValueS("GUI_ScannerPath"), "/applied");
}

// The second call must not copy the settings in force again. If it did, the edit would be lost
// while the entry still showed it.
TEST_F(OptionsDialogTest, OpeningWhileOpenPresentsTheSameDialogWithItsEdits) {
  GtkWidget* first = OpenOptions();
  ASSERT_NE(first, nullptr);
  Type(Options("ScannerPathEntry"), "/still/editing");
  EXPECT_EQ(OpenOptions(), first);
  EXPECT_EQ(EntryText(Options("ScannerPathEntry")), "/still/editing");
  EXPECT_EQ(OptionsConf.GetValueS("GUI_ScannerPath"), "/still/editing");
}

// Set default has two different reaches: it refills the widgets of the page being shown, but
// resets the working copy for all pages. After it, the InfectedFiles box shows entry 2, Delete,
// while the copy already says Report.
TEST_F(OptionsDialogTest, SetDefaultOnTheGeneralPageReplacesTheWholeWorkingCopy) {
  ConfHolder& main = getMainConf();
  main.SetValueS("GUI_ScannerPath", "/custom/scanner");
  main.SetValueB("GUI_AutoSaveSettingsAtExit", false);
  main.GetValueV("ExcludePaths") = {"/only/this"};
  main.SetValueS("InfectedFiles", "Delete");
  main.SetValueS("UD_ProxyLogin", "carol");
  ASSERT_NE(OpenOptions(), nullptr);

  ShowPage("NoteBookOptions", options::PageGeneral);
  Click(Options("SetDefaultOptions"));
  const ConfHolder defaults;
  EXPECT_EQ(EntryText(Options("ScannerPathEntry")), defaults.GetValueS("GUI_ScannerPath"));
  EXPECT_TRUE(Active(Options("AutoSaveSettingsAtExit")));
  // Built as a vector of strings so that it has the same type as the result of Column.
  EXPECT_EQ(Column(Model(Options("ExcludePathList")), 1),
            std::vector<std::string>(defaults.GetValueV("ExcludePaths").begin(),
                                     defaults.GetValueV("ExcludePaths").end()));
  // Other pages keep showing what they showed; the copy is all defaults.
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Options("InfectedFiles"))), 2);
  EXPECT_EQ(EntryText(Options("ProxyLogin")), "carol");
  EXPECT_EQ(OptionsConf.GetValueS("InfectedFiles"), "Report");
  EXPECT_EQ(OptionsConf.GetValueS("UD_ProxyLogin"), "");
  EXPECT_EQ(main.GetValueS("InfectedFiles"), "Delete") << "nothing is applied yet";

  // Apply takes its values from the working copy and not from the widgets, so Report and the
  // default login win over the Delete and carol still on display.
  Click(Options("ApplySettingsButton"));
  EXPECT_EQ(main.GetValueS("InfectedFiles"), "Report");
  EXPECT_EQ(main.GetValueS("UD_ProxyLogin"), "");
  EXPECT_EQ(main.GetValueS("GUI_ScannerPath"), defaults.GetValueS("GUI_ScannerPath"));
}

// The entry and the copy disagree on purpose afterwards: the page shown has nothing to refill, yet
// the copy is reset all the same.
TEST_F(OptionsDialogTest, SetDefaultOnAPageWithoutFieldsOnlyReplacesTheCopy) {
  getMainConf().SetValueS("GUI_ScannerPath", "/custom/scanner");
  ASSERT_NE(OpenOptions(), nullptr);
  ShowPage("NoteBookOptions", 5);  // support
  Click(Options("SetDefaultOptions"));
  EXPECT_EQ(EntryText(Options("ScannerPathEntry")), "/custom/scanner");
  EXPECT_EQ(OptionsConf.GetValueS("GUI_ScannerPath"), ConfHolder().GetValueS("GUI_ScannerPath"));
}

TEST_F(OptionsDialogTest, FillingBeforeAnyDialogIsOpenDoesNothing) {
  ConfHolder other;
  other.SetValueS("GUI_ScannerPath", "/elsewhere");
  // With no dialog open the call returns without touching the copy, even though it asks for all
  // pages.
  OptionsDialog_SetDefault(other, options::PageAll);
  EXPECT_NE(OptionsConf.GetValueS("GUI_ScannerPath"), "/elsewhere");
  ASSERT_NE(OpenOptions(), nullptr);
  // An open dialog is not enough either: PageNothing leaves the copy alone.
  OptionsDialog_SetDefault(other, options::PageNothing);
  EXPECT_NE(OptionsConf.GetValueS("GUI_ScannerPath"), "/elsewhere");
  // Only a real page with an open dialog changes anything, and then the copy and the widgets
  // change together.
  OptionsDialog_SetDefault(other, options::PageGeneral);
  EXPECT_EQ(OptionsConf.GetValueS("GUI_ScannerPath"), "/elsewhere");
  EXPECT_EQ(EntryText(Options("ScannerPathEntry")), "/elsewhere");
}

// The view and the list are edited separately. Deleting row 3 of /proc, x, /sys, x removes that
// row from the view, leaving /proc, x, /sys. The list loses its first entry equal to x, at index
// 1, leaving /proc, /sys, x. Both hold the same paths, but in a different order.
TEST_F(OptionsDialogTest, ExcludedPathsKeepDuplicatesAndDeleteErasesTheFirstEqualEntry) {
  const std::string x = home_.path() + "/x";
  // The file is created first so that the path given to the chooser exists.
  ASSERT_TRUE(WriteFile(x, "x"));
  getMainConf().GetValueV("ExcludePaths") = {"/proc", x, "/sys"};
  ASSERT_NE(OpenOptions(), nullptr);

  ClickAndAnswer(Options("AddExcludePathButton"), x);
  GtkWidget* view = Options("ExcludePathList");
  EXPECT_THAT(Column(Model(view), 1), ElementsAre("/proc", x, "/sys", x));
  EXPECT_THAT(OptionsConf.GetValueV("ExcludePaths"), ElementsAre("/proc", x, "/sys", x));

  // No selection: nothing goes.
  Click(Options("DeleteExcludePathButton"));
  EXPECT_EQ(Column(Model(view), 1).size(), 4u);
  EXPECT_EQ(OptionsConf.GetValueV("ExcludePaths").size(), 4u);

  // The last row goes from the view, the first equal entry from the list.
  SelectRow(view, 3);
  Click(Options("DeleteExcludePathButton"));
  EXPECT_THAT(Column(Model(view), 1), ElementsAre("/proc", x, "/sys"));
  EXPECT_THAT(OptionsConf.GetValueV("ExcludePaths"), ElementsAre("/proc", "/sys", x));
  // The settings in force keep the three paths set at the start, since nothing was applied.
  EXPECT_THAT(getMainConf().GetValueV("ExcludePaths"), ElementsAre("/proc", x, "/sys"));
}

TEST_F(OptionsDialogTest, CancelledAddChangesNothing) {
  ASSERT_NE(OpenOptions(), nullptr);
  // Declared with plain auto, so this is a copy; a reference would follow the list and the
  // comparison would prove nothing.
  const auto before = OptionsConf.GetValueV("ExcludePaths");
  // An empty path is how these tests cancel the chooser.
  ClickAndAnswer(Options("AddExcludePathButton"), "");
  EXPECT_EQ(OptionsConf.GetValueV("ExcludePaths"), before);
  EXPECT_EQ(Column(Model(Options("ExcludePathList")), 1).size(), before.size());
}

// A name is listed when it contains "vdb" in lower case at any position. So old-vdb-notes and
// x.vdb.bak are listed although they do not end in .vdb, while DAILY.VDB is left out because of
// its case.
TEST_F(OptionsDialogTest, InformationPageListsEveryNameHoldingVdb) {
  // The folder lies under the temporary HOME that the fixture sets, so it has to be made before
  // the dialog opens and reads it.
  const std::string bases = home_.path() + "/.vantor/local-bases";
  ASSERT_EQ(system(("mkdir -p '" + bases + "'").c_str()), 0);
  for (const char* name : {"main.vdb", "readme.txt", "old-vdb-notes", "DAILY.VDB", "x.vdb.bak"}) {
    ASSERT_TRUE(WriteFile(bases + "/" + name, "b"));
  }
  ASSERT_NE(OpenOptions(), nullptr);
  // Compared without order, because a directory is read in no fixed order.
  EXPECT_THAT(Column(Model(Options("LoadBasesTreeView")), 0),
              UnorderedElementsAre("main.vdb", "old-vdb-notes", "x.vdb.bak"));
}

// A missing folder is an ordinary state: the dialog still opens, with an empty list.
TEST_F(OptionsDialogTest, InformationPageIsEmptyWithoutTheLocalBasesFolder) {
  ASSERT_NE(OpenOptions(), nullptr);
  EXPECT_TRUE(Column(Model(Options("LoadBasesTreeView")), 0).empty());
}

// Covers zero, a negative number and the largest 32-bit int. 1000000 has to come out without
// separators between the thousands.
TEST_F(OptionsDialogTest, VirusRecordCountIsShownAsPlainDigits) {
  struct Case {
    int value;
    const char* shown;
  };
  for (const Case& c :
       {Case{0, "0"}, Case{2147483647, "2147483647"}, Case{-42, "-42"}, Case{1000000, "1000000"}}) {
    getMainConf().SetValueI("TotalVirusRecord", c.value);
    ASSERT_NE(OpenOptions(), nullptr);
    EXPECT_EQ(LabelText(Options("total_viruses_label")), c.shown) << c.value;
    // Closing makes the next round build and fill a new dialog; an open one would go on showing
    // the previous number.
    gtk_widget_destroy(OptionsDialogWindow());
    guitest::Drain();
  }
}

// Save as only puts the name into SaveSetting. Reopening clears it, so the later Apply finds no
// name and neither writes the target nor makes it the settings file.
TEST_F(OptionsDialogTest, SaveAsIsDroppedWhenTheDialogIsReopened) {
  const std::string target = home_.path() + "/saved-as.ini";
  ASSERT_NE(OpenOptions(), nullptr);
  ClickAndAnswer(Options("SaveSettings1"), target);
  ASSERT_TRUE(SaveSetting);
  EXPECT_EQ(std::string(SaveSetting.get()), target);
  EXPECT_FALSE(Exists(target)) << "Save as only remembers the name";

  gtk_widget_destroy(OptionsDialogWindow());
  guitest::Drain();
  ASSERT_NE(OpenOptions(), nullptr);
  EXPECT_FALSE(SaveSetting) << "opening drops a pending save";
  Click(Options("ApplySettingsButton"));
  EXPECT_FALSE(Exists(target));
  EXPECT_NE(getMainConf().GetMyVantorIniFile(), target);
}

// Apply does several things here when a name is pending: it writes the file with the edit just
// typed, clears the name, and makes the target the settings file in force.
TEST_F(OptionsDialogTest, SaveAsIsWrittenByApply) {
  const std::string target = home_.path() + "/saved-as.ini";
  ASSERT_NE(OpenOptions(), nullptr);
  Type(Options("ProxyLogin"), "dave");
  ClickAndAnswer(Options("SaveSettings1"), target);
  Click(Options("ApplySettingsButton"));
  ASSERT_TRUE(Exists(target));
  EXPECT_FALSE(SaveSetting);
  EXPECT_EQ(getMainConf().GetMyVantorIniFile(), target);
  // Reading into a separate holder proves that the value came from the file and not from memory.
  ConfHolder reread;
  ASSERT_TRUE(reread.ReadIniFile(target));
  EXPECT_EQ(reread.GetValueS("UD_ProxyLogin"), "dave");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // The mask 077 covers the group and other bits: mode 0600 gives 0 and passes, while 0644 would
  // give 044 and fail.
  EXPECT_EQ(st.st_mode & 077, 0u) << "the file holds the proxy password";
}

// The name belongs to both dialogs, since it is chosen in the options dialog and used up in the
// advanced one. The handler called first must leave it pending, or the button clicked next would
// have nothing to write.
TEST_F(OptionsDialogTest, SaveAsIsWrittenByTheAdvancedDialogsApplyButNotByItsOtherApply) {
  const std::string target = home_.path() + "/from-advanced.ini";
  ASSERT_NE(OpenOptions(), nullptr);
  ClickAndAnswer(Options("SaveSettings1"), target);
  ASSERT_NE(OpenAdvanced(), nullptr);

  on_ApplyAdvanced_SetDefaulttingsButton_clicked(nullptr, nullptr);
  EXPECT_FALSE(Exists(target));
  EXPECT_TRUE(SaveSetting);

  Click(Advanced("ApplyAdvancedSettingsButton"));
  EXPECT_TRUE(Exists(target));
  EXPECT_FALSE(SaveSetting);
  EXPECT_EQ(getMainConf().GetMyVantorIniFile(), target);
}

// Loading changes the copy without refilling the dialog, so the boxes go on showing the older
// values. Apply still carries the loaded ones over, because it reads the copy.
TEST_F(OptionsDialogTest, LoadFillsTheWorkingCopyButNotTheWidgets) {
  const std::string file = home_.path() + "/other.ini";
  ConfHolder other;
  other.SetValueS("GUI_ScannerPath", "/loaded/scanner");
  other.SetValueS("ActionJokes", "Delete");
  ASSERT_TRUE(other.CreateIniFile(file, ConfHolder::PartAll));

  ASSERT_NE(OpenOptions(), nullptr);
  // Remembered before the load, as the entry is expected to keep this text.
  const std::string shown = EntryText(Options("ScannerPathEntry"));
  ClickAndAnswer(Options("LoadSettings1"), file);
  EXPECT_EQ(OptionsConf.GetValueS("GUI_ScannerPath"), "/loaded/scanner");
  EXPECT_EQ(OptionsConf.GetValueS("ActionJokes"), "Delete");
  EXPECT_EQ(EntryText(Options("ScannerPathEntry")), shown);
  // Entry 0 is Report, although the copy already holds Delete, which is entry 2.
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Options("ActionJokes"))), 0);
  EXPECT_NE(getMainConf().GetValueS("GUI_ScannerPath"), "/loaded/scanner");

  Click(Options("ApplySettingsButton"));
  EXPECT_EQ(getMainConf().GetValueS("GUI_ScannerPath"), "/loaded/scanner");
  EXPECT_EQ(getMainConf().GetValueS("ActionJokes"), "Delete");
}

// Called with no dialog open: the main window saves the settings in force directly, without a
// working copy or an Apply.
TEST_F(OptionsDialogTest, MainWindowSaveWritesTheSettingsFileInForce) {
  getMainConf().SetMyVantorIniFile(home_.path() + "/mine.ini");
  getMainConf().SetValueS("ActionDialers", "Cure");
  on_SaveSettings_clicked(nullptr, nullptr);
  ConfHolder reread;
  ASSERT_TRUE(reread.ReadIniFile(home_.path() + "/mine.ini"));
  EXPECT_EQ(reread.GetValueS("ActionDialers"), "Cure");
}

TEST_F(OptionsDialogTest, MainWindowSaveAsChangesTheSettingsFile) {
  const std::string target = home_.path() + "/elsewhere.ini";
  getMainConf().SetValueS("ActionAdware", "Delete");
  // The answer has to be arranged first, since the handler runs a modal chooser and returns only
  // once that is answered.
  AnswerChooser(target);
  on_SaveSettings2_clicked(nullptr, nullptr);
  EXPECT_EQ(getMainConf().GetMyVantorIniFile(), target);
  ConfHolder reread;
  ASSERT_TRUE(reread.ReadIniFile(target));
  EXPECT_EQ(reread.GetValueS("ActionAdware"), "Delete");

  // Cancelling the second chooser must leave the file name from the first one, and not an empty
  // name.
  const std::string before = getMainConf().GetMyVantorIniFile();
  AnswerChooser("");
  on_SaveSettings2_clicked(nullptr, nullptr);
  EXPECT_EQ(getMainConf().GetMyVantorIniFile(), before);
}

// Unlike the load inside the options dialog, this one replaces the settings in force at once, and
// the working copy along with them. The dialog is opened beforehand to show that its box still
// stays at entry 0.
TEST_F(OptionsDialogTest, MainWindowLoadReplacesTheSettingsAndTheWorkingCopy) {
  const std::string file = home_.path() + "/load-me.ini";
  ConfHolder other;
  other.SetValueS("SuspiciousFiles", "Delete");
  ASSERT_TRUE(other.CreateIniFile(file, ConfHolder::PartAll));
  ASSERT_NE(OpenOptions(), nullptr);
  AnswerChooser(file);
  on_LoadSettings_clicked(nullptr, nullptr);
  guitest::Drain();
  EXPECT_EQ(getMainConf().GetValueS("SuspiciousFiles"), "Delete");
  EXPECT_EQ(OptionsConf.GetValueS("SuspiciousFiles"), "Delete");
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Options("SuspiciousFiles"))), 0)
      << "an open dialog is not refilled";
}

}  // namespace
}  // namespace optionstest

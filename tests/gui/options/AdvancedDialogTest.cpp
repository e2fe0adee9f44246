// The advanced options dialog: every binding both ways, the log
// destination, the option menus, the two lists, Apply and Set default.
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

// The getter rounds the adjustment's current value, so a number beyond the widget's range reads
// back clamped rather than as it was set.
int Spin(GtkWidget* spin) {
  return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin));
}
// Gives -1 when no row is active, which is how a word outside a menu's table shows up in these
// tests.
int Selected(GtkWidget* box) {
  return gtk_combo_box_get_active(GTK_COMBO_BOX(box));
}
// Reads the widget's own flag and ignores its parents. A child of an insensitive panel can still
// report true, so the tests ask the panel or box that the dialog itself switches.
bool Sensitive(GtkWidget* w) {
  return gtk_widget_get_sensitive(w);
}
// The model is borrowed from the view: no reference is taken, so it must not be used after the
// dialog is destroyed.
GtkTreeModel* Model(GtkWidget* view) {
  return gtk_tree_view_get_model(GTK_TREE_VIEW(view));
}

// Two configurations matter in these tests. getMainConf() holds what is in force, and Working() is
// the copy that the open dialog edits. A value set in the first has to be there before
// OpenAdvanced(), because opening is what loads the copy.
class AdvancedDialogTest : public DialogTest {
 protected:
  ConfHolder& Working() { return getAdvancedConf(); }
  // The index is the row counted from 0. Setting the row that is already active emits no "changed"
  // signal, so a test that expects a store must pick a different row.
  void Select(GtkWidget* box, int index) {
    gtk_combo_box_set_active(GTK_COMBO_BOX(box), index);
    guitest::Drain();
  }
  // GTK clamps the value to the spin button's range and emits "value-changed" only if the number
  // really changes. Test values therefore have to lie in range and differ from what is shown.
  void SetSpin(GtkWidget* spin, int value) {
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
    guitest::Drain();
  }
};

// Settings unlike the defaults in every key the dialog shows.
void Unusual(ConfHolder& c) {
  c.SetValueS("EnginePath", "/e/engine.dll");
  c.SetValueS("UpdatePath", "/e/update");
  c.SetValueS("TempPath", "/e/temp");
  // GetValueV returns a reference that can be assigned through, so this replaces the whole list
  // instead of adding to it.
  c.GetValueV("VirusBase") = {"/b/*.vdb", "/c/extra.vdb"};
  c.SetValueS("ScanFiles", "ByType");
  c.SetValueB("FollowLinks", true);
  c.SetValueB("CheckArchives", false);
  c.SetValueB("CheckEMailFiles", false);
  c.GetValueV("FilesTypes") = {"EXE", "D?L"};
  c.SetValueS("LogFileName", "/e/log/scan.log");
  c.SetValueS("SyslogFacility", "Local3");
  c.SetValueS("SyslogPriority", "Alert");
  c.SetValueB("LimitLog", false);
  // The size is set although LimitLog is off, so a test can see that the number is still loaded
  // and shown while the limit is not in use.
  c.SetValueI("MaxLogSize", 2048);
  c.SetValueS("UD_LogLevel", "Quiet");
  c.SetValueS("UD_LogFileName", "/e/log/updater.log");
  c.SetValueB("EnableDeleteArchiveAction", true);
  c.SetValueI("MaxCompressionRatio", 77);
  c.SetValueI("MaxArchiveLevel", 3);
  c.SetValueI("CompressionCheckThreshold", 4096);
  c.SetValueI("MaxFileSizeToExtract", 123456);
  c.SetValueI("ScanPriority", 10);
  c.SetValueI("UD_Timeout", 95);
  c.SetValueB("HeuristicAnalysis", false);
}

TEST_F(AdvancedDialogTest, OpeningShowsEverySettingInForce) {
  // Must come before the dialog opens: the widgets are filled at opening, and values set later
  // would not reach them.
  Unusual(getMainConf());
  ASSERT_NE(OpenAdvanced(), nullptr);
  EXPECT_EQ(EntryText(Advanced("engine_path_entry")), "/e/engine.dll");
  EXPECT_EQ(EntryText(Advanced("update_path_entry")), "/e/update");
  EXPECT_EQ(EntryText(Advanced("temp_path_entry")), "/e/temp");
  // The entry text of both list views sits in model column 1, while the option menus keep their
  // words in column 0.
  EXPECT_THAT(Column(Model(Advanced("VirusBaseList")), 1), ElementsAre("/b/*.vdb", "/c/extra.vdb"));
  EXPECT_TRUE(Active(Advanced("by_type_sm_radiobutton")));
  EXPECT_TRUE(Active(Advanced("follow_links_checkbutton")));
  EXPECT_FALSE(Active(Advanced("check_archives_checkbutton")));
  EXPECT_FALSE(Active(Advanced("check_email_files_checkbutton")));
  EXPECT_THAT(Column(Model(Advanced("ExectionsList")), 1), ElementsAre("EXE", "D?L"));
  EXPECT_TRUE(Active(Advanced("file_name_radiobutton")));
  EXPECT_EQ(EntryText(Advanced("file_name_entry")), "/e/log/scan.log");
  // Counting from 0 in the facility table, Daemon, Mail, Kern, Local0, Local1 and Local2 take 0 to
  // 5, so Local3 is 6. In the same way Alert is 2 among the priorities and Quiet is 5 among the
  // updater levels.
  EXPECT_EQ(Selected(Advanced("facility_optionmenu")), 6);
  EXPECT_EQ(Selected(Advanced("priority_optionmenu")), 2);
  EXPECT_FALSE(Active(Advanced("limit_log_checkbutton")));
  EXPECT_EQ(Spin(Advanced("max_log_spinbutton")), 2048);
  EXPECT_EQ(Selected(Advanced("updater_log_level_optionmenu")), 5);
  EXPECT_EQ(EntryText(Advanced("updater_log_file_entry")), "/e/log/updater.log");
  EXPECT_TRUE(Active(Advanced("enable_delete_archive_checkbutton")));
  EXPECT_EQ(Spin(Advanced("max_compression_ratio_spinbutton")), 77);
  EXPECT_EQ(Spin(Advanced("max_archive_level_spinbutton")), 3);
  EXPECT_EQ(Spin(Advanced("compression_check_threshold_spinbutton")), 4096);
  EXPECT_EQ(Spin(Advanced("max_file_size_extract_spinbutton")), 123456);
  // ScanPriority 10 belongs to the high button, 0 to the normal one and -10 to the low one.
  EXPECT_TRUE(Active(Advanced("high_scan_priority_radio_button")));
  EXPECT_EQ(Spin(Advanced("updater_timeout_spinbutton")), 95);
  EXPECT_FALSE(Active(Advanced("heuristic_analysis")));
  // Sensitivity follows what is shown.
  EXPECT_FALSE(Sensitive(Advanced("hbox_limit_log_control")));
  EXPECT_TRUE(Sensitive(Advanced("ExectionsList")));
  EXPECT_TRUE(Sensitive(Advanced("ExectionsButtons")));
  EXPECT_FALSE(Sensitive(Advanced("sys_log_panel")));
  EXPECT_TRUE(Sensitive(Advanced("log_file_name_panel")));
  // Showing them changed nothing of what is in force or in the copy.
  for (const char* key : {"EnginePath", "ScanFiles", "LogFileName", "SyslogFacility", "UD_LogLevel",
                          "MaxFileSizeToExtract", "UD_Timeout"}) {
    // The last two keys were set as integers and are compared here through the string getter; the
    // next loop compares them again as numbers.
    EXPECT_EQ(Working().GetValueS(key), getMainConf().GetValueS(key)) << key;
  }
  for (const char* key :
       {"MaxLogSize", "MaxCompressionRatio", "MaxArchiveLevel", "CompressionCheckThreshold",
        "MaxFileSizeToExtract", "ScanPriority", "UD_Timeout"}) {
    // Widgets store their value when it changes, and filling them changes it. If a spin button's
    // range ended below 123456, for example, opening the dialog could put the clamped number into
    // the copy, and Apply would then put it in force.
    EXPECT_EQ(Working().GetValueI(key), getMainConf().GetValueI(key)) << key;
  }
  // The globals name this dialog's widgets.
  EXPECT_EQ(heuristic_analysis, Advanced("heuristic_analysis"));
  // Code outside the builder lookup reaches the widgets through these globals, so they have to be
  // set again for each new dialog and point at the same objects the lookup finds.
  EXPECT_EQ(sys_log_panel, Advanced("sys_log_panel"));
}

TEST_F(AdvancedDialogTest, EveryEditIsStoredInTheWorkingCopyAndAppliedWhole) {
  // No setting is changed first, so the dialog starts from the defaults. Each edit below has to
  // differ from its default, or no change signal would fire and nothing would be stored.
  ASSERT_NE(OpenAdvanced(), nullptr);
  Type(Advanced("engine_path_entry"), "/x/engine.dll");
  Type(Advanced("update_path_entry"), "/x/update");
  Type(Advanced("temp_path_entry"), "/x/temp");
  Type(Advanced("updater_log_file_entry"), "/x/updater.log");
  // Turning on one radio button turns off the one that was on, and that one emits "toggled" as
  // well. The handlers must let the newly active button decide the stored word.
  SetActive(Advanced("by_format_sm_radiobutton"), true);
  SetActive(Advanced("follow_links_checkbutton"), true);
  SetActive(Advanced("check_archives_checkbutton"), false);
  SetActive(Advanced("check_email_files_checkbutton"), false);
  SetActive(Advanced("limit_log_checkbutton"), false);
  SetActive(Advanced("enable_delete_archive_checkbutton"), true);
  SetActive(Advanced("heuristic_analysis"), false);
  SetActive(Advanced("low_scan_priority_radiobutton"), true);
  // Row 11 is the last facility, User. Row 3 of the priorities is Warning and row 0 of the updater
  // levels is Debug, as the table of expected strings below says.
  Select(Advanced("facility_optionmenu"), 11);
  Select(Advanced("priority_optionmenu"), 3);
  Select(Advanced("updater_log_level_optionmenu"), 0);
  SetSpin(Advanced("max_log_spinbutton"), 99);
  SetSpin(Advanced("max_compression_ratio_spinbutton"), 12);
  SetSpin(Advanced("max_archive_level_spinbutton"), 4);
  SetSpin(Advanced("compression_check_threshold_spinbutton"), 8);
  SetSpin(Advanced("max_file_size_extract_spinbutton"), 700);
  SetSpin(Advanced("updater_timeout_spinbutton"), 5);
  // This is stored because the default log destination is a file, so the file-name button is on.
  // With the syslog button on, the same typing would leave LogFileName alone.
  Type(Advanced("file_name_entry"), "/x/scan.log");

  // One table for each value type, since each type has its own getter. The tables are checked
  // twice: against the working copy before Apply and against the configuration in force after it.
  struct S {
    const char* key;
    const char* value;
  };
  const S strings[] = {{"EnginePath", "/x/engine.dll"}, {"UpdatePath", "/x/update"},
                       {"TempPath", "/x/temp"},         {"UD_LogFileName", "/x/updater.log"},
                       {"ScanFiles", "ByFormat"},       {"SyslogFacility", "User"},
                       {"SyslogPriority", "Warning"},   {"UD_LogLevel", "Debug"},
                       {"LogFileName", "/x/scan.log"}};
  struct I {
    const char* key;
    int value;
  };
  const I ints[] = {{"MaxLogSize", 99},
                    {"MaxCompressionRatio", 12},
                    {"MaxArchiveLevel", 4},
                    {"CompressionCheckThreshold", 8},
                    {"MaxFileSizeToExtract", 700},
                    {"UD_Timeout", 5},
                    {"ScanPriority", -10}};
  struct B {
    const char* key;
    bool value;
  };
  const B bools[] = {{"FollowLinks", true},
                     {"CheckArchives", false},
                     {"CheckEMailFiles", false},
                     {"LimitLog", false},
                     {"EnableDeleteArchiveAction", true},
                     {"HeuristicAnalysis", false}};
  // A newly built ConfHolder carries the built-in defaults, which the configuration in force must
  // still equal until Apply is clicked.
  const ConfHolder defaults;
  for (const S& s : strings) {
    EXPECT_EQ(Working().GetValueS(s.key), s.value) << s.key;
    EXPECT_EQ(getMainConf().GetValueS(s.key), defaults.GetValueS(s.key)) << s.key;
  }
  for (const I& i : ints) EXPECT_EQ(Working().GetValueI(i.key), i.value) << i.key;
  for (const B& b : bools) EXPECT_EQ(Working().GetValueB(b.key), b.value) << b.key;

  Click(Advanced("ApplyAdvancedSettingsButton"));
  for (const S& s : strings) EXPECT_EQ(getMainConf().GetValueS(s.key), s.value) << s.key;
  for (const I& i : ints) EXPECT_EQ(getMainConf().GetValueI(i.key), i.value) << i.key;
  for (const B& b : bools) EXPECT_EQ(getMainConf().GetValueB(b.key), b.value) << b.key;
  EXPECT_NE(AdvancedDialogWindow(), nullptr) << "Apply leaves the dialog open";
  // Apply changes the configuration in memory and writes no ini file, so saving to disk is a
  // separate step.
  EXPECT_FALSE(Exists(getMainConf().GetMyVantorIniFile()));
}

TEST_F(AdvancedDialogTest, TheOtherApplyCopiesTheWorkingCopyToo) {
  ASSERT_NE(OpenAdvanced(), nullptr);
  SetActive(Advanced("heuristic_analysis"), false);
  // Called directly with null for both arguments, so the handler has to find the two
  // configurations by itself and must not touch the button it is given.
  on_ApplyAdvanced_SetDefaulttingsButton_clicked(nullptr, nullptr);
  EXPECT_FALSE(getMainConf().GetValueB("HeuristicAnalysis"));
}

TEST_F(AdvancedDialogTest, SyslogShowsTheDefaultFileNameAndOffersItBack) {
  // The word "syslog" in LogFileName is not a path: it selects the syslog destination, and the
  // same key otherwise holds the file name.
  getMainConf().SetValueS("LogFileName", "syslog");
  ASSERT_NE(OpenAdvanced(), nullptr);
  // The temporary ConfHolder dies at the end of this statement, so the name is kept in a
  // std::string of its own.
  const std::string defaultName = ConfHolder().GetValueS("LogFileName");
  EXPECT_TRUE(Active(Advanced("sys_log_radiobutton")));
  // The entry shows the default name in place of the word "syslog", so that switching back to a
  // file does not create a log file called syslog.
  EXPECT_EQ(EntryText(Advanced("file_name_entry")), defaultName);
  EXPECT_FALSE(Sensitive(Advanced("log_file_name_panel")));
  EXPECT_TRUE(Sensitive(Advanced("sys_log_panel")));
  // Putting the default name into the entry is a change of its text too. It must not be stored
  // while the syslog button is on, or merely opening the dialog would move the log to a file.
  EXPECT_EQ(Working().GetValueS("LogFileName"), "syslog");

  // The name shown is what the file-name button stores.
  SetActive(Advanced("file_name_radiobutton"), true);
  EXPECT_EQ(Working().GetValueS("LogFileName"), defaultName);
  EXPECT_TRUE(Sensitive(Advanced("log_file_name_panel")));
  EXPECT_FALSE(Sensitive(Advanced("sys_log_panel")));

  SetActive(Advanced("sys_log_radiobutton"), true);
  EXPECT_EQ(Working().GetValueS("LogFileName"), "syslog");
  // Typing while the log goes to syslog stores nothing.
  Type(Advanced("file_name_entry"), "/typed/while/syslog.log");
  EXPECT_EQ(Working().GetValueS("LogFileName"), "syslog");
}

TEST_F(AdvancedDialogTest, ALogFilePathKeepsTheSyslogControlsInsensitive) {
  getMainConf().SetValueS("LogFileName", "/var/log/mine.log");
  ASSERT_NE(OpenAdvanced(), nullptr);
  EXPECT_TRUE(Active(Advanced("file_name_radiobutton")));
  EXPECT_EQ(EntryText(Advanced("file_name_entry")), "/var/log/mine.log");
  EXPECT_FALSE(Sensitive(Advanced("sys_log_panel")));
  EXPECT_EQ(Working().GetValueS("LogFileName"), "/var/log/mine.log");
}

TEST_F(AdvancedDialogTest, OptionMenuTablesGiveTheIndexOfExactWordsOnly) {
  // The order is part of the contract: a word's position here is the row of its menu entry, so
  // reordering a table without its menu would store the wrong word.
  const std::vector<std::string> facilities = {"Daemon", "Mail",   "Kern",   "Local0",
                                               "Local1", "Local2", "Local3", "Local4",
                                               "Local5", "Local6", "Local7", "User"};
  const std::vector<std::string> priorities = {"Info", "Notice", "Alert", "Warning"};
  const std::vector<std::string> levels = {"Debug", "Verbose", "Info", "Warning", "Error", "Quiet"};
  for (size_t i = 0; i < facilities.size(); ++i) {
    // The argument is a separate buffer from the table's literal, so the lookup has to compare
    // characters and not pointers.
    EXPECT_EQ(GetIndex_facility_optionmenu(facilities[i].c_str()), static_cast<int>(i));
    EXPECT_EQ(FacilityWord(static_cast<int>(i)), facilities[i]);
  }
  for (size_t i = 0; i < priorities.size(); ++i) {
    EXPECT_EQ(GetIndex_priority_optionmenu(priorities[i].c_str()), static_cast<int>(i));
    EXPECT_EQ(PriorityWord(static_cast<int>(i)), priorities[i]);
  }
  for (size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(GetIndex_updater_log_level_optionmenu(levels[i].c_str()), static_cast<int>(i));
    EXPECT_EQ(UpdaterLogLevelWord(static_cast<int>(i)), levels[i]);
  }
  // Each word is a near miss: wrong case twice, an empty string, a number past Local7 and a
  // trailing space. The match is exact, with no trimming or case folding.
  for (const char* other : {"local3", "DAEMON", "", "Local8", "Info "}) {
    EXPECT_EQ(GetIndex_facility_optionmenu(other), -1) << other;
  }
  // Debug is an updater level but not a priority, and Alert is the reverse, so the menus must not
  // share a table.
  EXPECT_EQ(GetIndex_priority_optionmenu("Debug"), -1);
  EXPECT_EQ(GetIndex_updater_log_level_optionmenu("Alert"), -1);
  // Twelve words have indexes 0 to 11, so 12 is the first one past the end. Both ends give null,
  // which also covers the -1 of a menu with nothing selected.
  EXPECT_EQ(FacilityWord(12), nullptr);
  EXPECT_EQ(PriorityWord(-1), nullptr);
  const char* table[] = {"a", "b", "a"};
  // The range is half open and the first match wins: "a" stands at 0 and 2, and 0 is returned.
  EXPECT_EQ(_GetIndex("a", table, table + 3), 0);
  // The index counts from the start pointer passed in, not from the array. Starting at "b", the
  // second "a" is one step on, so the result is 1.
  EXPECT_EQ(_GetIndex("a", table + 1, table + 3), 1);
  // The end pointer is excluded: "b" sits exactly at table + 1, so it is not found.
  EXPECT_EQ(_GetIndex("b", table, table + 1), -1);
}

TEST_F(AdvancedDialogTest, OptionMenusListTheirTablesInOrder) {
  ASSERT_NE(OpenAdvanced(), nullptr);
  struct Case {
    const char* menu;
    // Each menu is paired with the function that turns a row into its stored word, so the rows on
    // screen are compared with the words that would be saved.
    const char* (*word)(int);
    int size;
  };
  for (const Case& c :
       {Case{"facility_optionmenu", FacilityWord, 12}, Case{"priority_optionmenu", PriorityWord, 4},
        Case{"updater_log_level_optionmenu", UpdaterLogLevelWord, 6}}) {
    const std::vector<std::string> shown =
        Column(gtk_combo_box_get_model(GTK_COMBO_BOX(Advanced(c.menu))), 0);
    // The size is asserted first because the loop below indexes the shown rows up to the table's
    // size.
    ASSERT_EQ(static_cast<int>(shown.size()), c.size) << c.menu;
    for (int i = 0; i < c.size; ++i) EXPECT_EQ(shown[i], c.word(i)) << c.menu;
  }
}

TEST_F(AdvancedDialogTest, AWordOutsideAMenuSelectsNothingAndStays) {
  // The lower-case spelling is deliberate: the facility lookup is case-sensitive, so "local3"
  // counts as unknown although Local3 is in the menu.
  getMainConf().SetValueS("SyslogFacility", "local3");
  getMainConf().SetValueS("UD_LogLevel", "Chatty");
  ASSERT_NE(OpenAdvanced(), nullptr);
  EXPECT_EQ(Selected(Advanced("facility_optionmenu")), -1);
  EXPECT_EQ(Selected(Advanced("updater_log_level_optionmenu")), -1);
  // A menu with no selection must not write anything back, so an unknown word survives opening the
  // dialog and an Apply that follows. Choosing a row replaces it.
  EXPECT_EQ(Working().GetValueS("SyslogFacility"), "local3");
  EXPECT_EQ(Working().GetValueS("UD_LogLevel"), "Chatty");
  Select(Advanced("updater_log_level_optionmenu"), 0);
  EXPECT_EQ(Working().GetValueS("UD_LogLevel"), "Debug");
}

TEST_F(AdvancedDialogTest, TheFileTypesListIsUsableOnlyWhenScanningByType) {
  struct Case {
    const char* word;
    const char* button;
    bool sensitive;
  };
  for (const Case& c :
       {Case{"ByType", "by_type_sm_radiobutton", true}, Case{"All", "all_sm_radiobutton", false},
        Case{"ByFormat", "by_format_sm_radiobutton", false}}) {
    getMainConf().SetValueS("ScanFiles", c.word);
    ASSERT_NE(OpenAdvanced(), nullptr);
    EXPECT_TRUE(Active(Advanced(c.button))) << c.word;
    EXPECT_EQ(Sensitive(Advanced("ExectionsList")), c.sensitive) << c.word;
    EXPECT_EQ(Sensitive(Advanced("ExectionsButtons")), c.sensitive) << c.word;
    // The dialog has to be destroyed in each round. Opening it while it is still open would
    // present the old one without reloading, and the next word would not be shown.
    gtk_widget_destroy(AdvancedDialogWindow());
    guitest::Drain();
  }
  ASSERT_NE(OpenAdvanced(), nullptr);
  // The loop ended with ByFormat in force, so turning on this button is a real change and its
  // handler runs.
  SetActive(Advanced("by_type_sm_radiobutton"), true);
  EXPECT_TRUE(Sensitive(Advanced("ExectionsButtons")));
  EXPECT_EQ(Working().GetValueS("ScanFiles"), "ByType");
  SetActive(Advanced("all_sm_radiobutton"), true);
  EXPECT_FALSE(Sensitive(Advanced("ExectionsButtons")));
  EXPECT_EQ(Working().GetValueS("ScanFiles"), "All");
}

TEST_F(AdvancedDialogTest, ScanPriorityTurnsOnOnlyItsButton) {
  struct Case {
    int priority;
    const char* on;  // null: the file's own choice stays
  };
  for (const Case& c :
       {Case{10, "high_scan_priority_radio_button"}, Case{0, "normal_scan_priority_radiobutton"},
        Case{-10, "low_scan_priority_radiobutton"}, Case{-5, nullptr}}) {
    // -5 matches none of the three buttons. The normal button then stays on from the interface
    // file, without the number being rounded to a neighbour.
    getMainConf().SetValueI("ScanPriority", c.priority);
    ASSERT_NE(OpenAdvanced(), nullptr);
    for (const char* button :
         {"high_scan_priority_radio_button", "normal_scan_priority_radiobutton",
          "low_scan_priority_radiobutton"}) {
      // Wrapping the name in std::string compares the text; comparing two char pointers would test
      // addresses.
      const bool expected = c.on ? std::string(button) == c.on
                                 : std::string(button) == "normal_scan_priority_radiobutton";
      EXPECT_EQ(Active(Advanced(button)), expected) << c.priority << " " << button;
    }
    // Matters most for -5: the normal button is on, yet its 0 must not be stored over the number
    // that was loaded.
    EXPECT_EQ(Working().GetValueI("ScanPriority"), c.priority) << "showing it keeps it";
    gtk_widget_destroy(AdvancedDialogWindow());
    guitest::Drain();
  }
}

TEST_F(AdvancedDialogTest, LimitLogStoresOnlyTheSettingUntilTheNextFill) {
  ASSERT_NE(OpenAdvanced(), nullptr);
  ASSERT_TRUE(Active(Advanced("limit_log_checkbutton")));
  ASSERT_TRUE(Sensitive(Advanced("hbox_limit_log_control")));
  SetActive(Advanced("limit_log_checkbutton"), false);
  EXPECT_FALSE(Working().GetValueB("LimitLog"));
  // The toggle handler stores the setting but leaves the size controls as they were. Their
  // sensitivity is worked out when the page is filled.
  EXPECT_TRUE(Sensitive(Advanced("hbox_limit_log_control")));
  // The working copy is itself the source of this fill, so the page is redrawn from the edited
  // values, not from the defaults.
  Advanced_SetDefault(Working(), advanced::PageLogging);
  EXPECT_FALSE(Sensitive(Advanced("hbox_limit_log_control")));
}

TEST_F(AdvancedDialogTest, VirusBasesAreAddedAndDeletedInBothTheListAndTheCopy) {
  const std::string base = home_.path() + "/extra.vdb";
  // The file is really created so that the path given to the chooser names something that exists.
  ASSERT_TRUE(WriteFile(base, "base"));
  getMainConf().GetValueV("VirusBase") = {"/a/*.vdb"};
  ASSERT_NE(OpenAdvanced(), nullptr);
  ClickAndAnswer(Advanced("AddVirusBaseButton"), base);
  // The same path is added twice on purpose: duplicates are kept, in the view and in the copy
  // alike.
  ClickAndAnswer(Advanced("AddVirusBaseButton"), base);
  GtkWidget* view = Advanced("VirusBaseList");
  EXPECT_THAT(Column(Model(view), 1), ElementsAre("/a/*.vdb", base, base));
  EXPECT_THAT(Working().GetValueV("VirusBase"), ElementsAre("/a/*.vdb", base, base));
  // An empty answer stands for no choice and adds nothing, so the count stays at three.
  ClickAndAnswer(Advanced("AddVirusBaseButton"), "");
  EXPECT_EQ(Working().GetValueV("VirusBase").size(), 3u);

  SelectRow(view, 0);
  Click(Advanced("DeleteVirusBaseButton"));
  EXPECT_THAT(Column(Model(view), 1), ElementsAre(base, base));
  EXPECT_THAT(Working().GetValueV("VirusBase"), ElementsAre(base, base));
  // The list in force still has its single old entry here, since additions and deletions reach it
  // at Apply.
  EXPECT_THAT(getMainConf().GetValueV("VirusBase"), ElementsAre("/a/*.vdb"));
  Click(Advanced("ApplyAdvancedSettingsButton"));
  EXPECT_THAT(getMainConf().GetValueV("VirusBase"), ElementsAre(base, base));
}

TEST_F(AdvancedDialogTest, FileTypesAreAddedThroughTheTextDialogAndApplied) {
  getMainConf().GetValueV("FilesTypes") = {"EXE", "COM"};
  // Scanning by type keeps the type list and its buttons sensitive, so they can be used below.
  getMainConf().SetValueS("ScanFiles", "ByType");
  ASSERT_NE(OpenAdvanced(), nullptr);
  // The answer is prepared before the click, because the text dialog opens and closes while the
  // click is being handled.
  AnswerText("PY?");
  Click(Advanced("add_ft_button"));
  GtkWidget* view = Advanced("ExectionsList");
  EXPECT_THAT(Column(Model(view), 1), ElementsAre("EXE", "COM", "PY?"));
  EXPECT_THAT(Working().GetValueV("FilesTypes"), ElementsAre("EXE", "COM", "PY?"));

  SelectRow(view, 0);
  Click(Advanced("delete_ft_button"));
  EXPECT_THAT(Working().GetValueV("FilesTypes"), ElementsAre("COM", "PY?"));
  Click(Advanced("ApplyAdvancedSettingsButton"));
  EXPECT_THAT(getMainConf().GetValueV("FilesTypes"), ElementsAre("COM", "PY?"));
}

TEST_F(AdvancedDialogTest, SetDefaultShowsTheDefaultsOfTheCurrentPageOnly) {
  Unusual(getMainConf());
  ASSERT_NE(OpenAdvanced(), nullptr);
  // Set default works on the page that is showing, so the page is chosen before the click.
  ShowPage("NoteBookAdvanced", advanced::PageOther);
  Click(Advanced("SetDefaultAdvanced"));
  const ConfHolder defaults;
  EXPECT_TRUE(Active(Advanced("normal_scan_priority_radiobutton")));
  EXPECT_EQ(Spin(Advanced("updater_timeout_spinbutton")), defaults.GetValueI("UD_Timeout"));
  EXPECT_TRUE(Active(Advanced("heuristic_analysis")));
  EXPECT_EQ(Working().GetValueI("ScanPriority"), 0);
  EXPECT_EQ(Working().GetValueI("UD_Timeout"), defaults.GetValueI("UD_Timeout"));
  EXPECT_TRUE(Working().GetValueB("HeuristicAnalysis"));
  // Other pages keep what they show and the copy keeps their values.
  EXPECT_EQ(EntryText(Advanced("engine_path_entry")), "/e/engine.dll");
  EXPECT_EQ(Working().GetValueS("EnginePath"), "/e/engine.dll");
  // The archives page was loaded with 3 and is not the current page, so its spin button keeps that
  // number.
  EXPECT_EQ(Spin(Advanced("max_archive_level_spinbutton")), 3);
}

TEST_F(AdvancedDialogTest, SetDefaultOfEveryPage) {
  const ConfHolder defaults;
  struct Case {
    int page;
    // One string key is enough to show that the page was reset. The archives page is handled after
    // the loop, because the keys checked there hold integers.
    const char* key;  // a string key of that page
  };
  for (const Case& c :
       {Case{advanced::PagePaths, "EnginePath"}, Case{advanced::PageScannedFiles, "ScanFiles"},
        Case{advanced::PageLogging, "UD_LogFileName"}}) {
    // The settings in force must differ from the defaults, or a click that did nothing would pass
    // as well.
    Unusual(getMainConf());
    ASSERT_NE(OpenAdvanced(), nullptr);
    ShowPage("NoteBookAdvanced", c.page);
    Click(Advanced("SetDefaultAdvanced"));
    EXPECT_EQ(Working().GetValueS(c.key), defaults.GetValueS(c.key)) << c.page;
    gtk_widget_destroy(AdvancedDialogWindow());
    guitest::Drain();
  }
  Unusual(getMainConf());
  ASSERT_NE(OpenAdvanced(), nullptr);
  ShowPage("NoteBookAdvanced", advanced::PageArchives);
  Click(Advanced("SetDefaultAdvanced"));
  EXPECT_FALSE(Active(Advanced("enable_delete_archive_checkbutton")));
  for (const char* key : {"MaxCompressionRatio", "MaxArchiveLevel", "CompressionCheckThreshold",
                          "MaxFileSizeToExtract"}) {
    EXPECT_EQ(Working().GetValueI(key), defaults.GetValueI(key)) << key;
  }
}

TEST_F(AdvancedDialogTest, SetDefaultShowsTheDefaultListsWhileTheCopyKeepsItsOwn) {
  Unusual(getMainConf());
  ASSERT_NE(OpenAdvanced(), nullptr);
  ShowPage("NoteBookAdvanced", advanced::PagePaths);
  Click(Advanced("SetDefaultAdvanced"));
  const ConfHolder defaults;
  // This is a reference into defaults, which therefore has to stay alive until the comparison is
  // done.
  const auto& shownDefaults = defaults.GetValueV("VirusBase");
  EXPECT_EQ(Column(Model(Advanced("VirusBaseList")), 1),
            std::vector<std::string>(shownDefaults.begin(), shownDefaults.end()));
  // Filling the list view does not write to the working copy, unlike filling an entry. The copy's
  // list changes through the add and delete buttons, so it still holds the two loaded paths.
  EXPECT_THAT(Working().GetValueV("VirusBase"), ElementsAre("/b/*.vdb", "/c/extra.vdb"));
}

TEST_F(AdvancedDialogTest, SetDefaultOnTheLoggingPageStoresTheDefaultNameShown) {
  getMainConf().SetValueS("LogFileName", "/custom/scan.log");
  ASSERT_NE(OpenAdvanced(), nullptr);
  ShowPage("NoteBookAdvanced", advanced::PageLogging);
  Click(Advanced("SetDefaultAdvanced"));
  const std::string defaultName = ConfHolder().GetValueS("LogFileName");
  EXPECT_EQ(EntryText(Advanced("file_name_entry")), defaultName);
  // The entry stores what it shows while the file-name button is on.
  EXPECT_EQ(Working().GetValueS("LogFileName"), defaultName);
}

TEST_F(AdvancedDialogTest, OpeningWhileOpenPresentsTheSameDialog) {
  GtkWidget* first = OpenAdvanced();
  ASSERT_NE(first, nullptr);
  SetActive(Advanced("heuristic_analysis"), false);
  // The same pointer shows that no second window was built, and the unapplied edit checked next
  // shows that the copy was not loaded again.
  EXPECT_EQ(OpenAdvanced(), first);
  EXPECT_FALSE(Working().GetValueB("HeuristicAnalysis")) << "not reloaded";
  gtk_widget_destroy(first);
  guitest::Drain();
  EXPECT_EQ(AdvancedDialogWindow(), nullptr);
  // The global must be cleared when the window is destroyed, or later code would use a pointer to
  // a freed widget.
  EXPECT_EQ(heuristic_analysis, nullptr);
  ASSERT_NE(OpenAdvanced(), nullptr);
  // The edit made before closing was not applied, so it is gone and the value in force is loaded
  // again.
  EXPECT_TRUE(Working().GetValueB("HeuristicAnalysis"))
      << "a new opening starts from what is in force";
}

TEST_F(AdvancedDialogTest, FillingWithoutAnOpenDialogDoesNothing) {
  ConfHolder other;
  // With no window there are no widgets to fill, so the fill functions must return early, with 0
  // here and null from the two list functions, before they look anything up.
  EXPECT_EQ(Advanced_SetDefault(other, advanced::PageAll), 0);
  EXPECT_EQ(VirusPathList_SetDefault(other), nullptr);
  EXPECT_EQ(ExectionPathList_SetDefault(other), nullptr);
}

}  // namespace
}  // namespace optionstest

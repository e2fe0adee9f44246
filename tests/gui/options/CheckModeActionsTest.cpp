// The check-mode and actions pages of the options dialog.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OptionsFixture.h"
#include "app/StartControls.h"
#include "config/CheckMode.h"
#include "config/ConfHolder.h"
#include "options/CheckModeMarkup.h"
#include "options/OptionsDialog.h"
#include "options/OptionsPages.h"
#include "tests/gui/GuiTestSupport.h"

namespace optionstest {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Returns the label's string with any markup tags still in it. gtk_label_get_text would drop them,
// and the comparison with the markup constants needs the whole string.
std::string Markup(GtkWidget* label) {
  return gtk_label_get_label(GTK_LABEL(label));
}

// Every "toggled" of the three mode buttons that reaches the program's
// handlers while it lives (the building of the interface file, before the
// handlers are bound, does not count), each with the mode word that the
// working copy held just before that button's handlers ran.
class ModeToggles {
 public:
  // Construct this before OpenOptions, since the hook records only emissions that happen while it
  // is installed.
  ModeToggles() {
    // The signal exists once the class does, which may be before any button.
    class_ = g_type_class_ref(GTK_TYPE_TOGGLE_BUTTON);
    // The lookup yields 0 for a class that is not initialised yet, hence the class reference taken
    // first.
    signal_ = g_signal_lookup("toggled", GTK_TYPE_TOGGLE_BUTTON);
    // The hook keeps the raw this pointer, so the object has to stay at one address until the
    // destructor removes the hook.
    hook_ = g_signal_add_emission_hook(signal_, 0, Record, this, nullptr);
  }
  // The hook goes first: it points at this object, and a toggle after destruction would write into
  // a dead vector.
  ~ModeToggles() {
    g_signal_remove_emission_hook(signal_, hook_);
    g_type_class_unref(class_);
  }
  // In order of emission, the button's name first and the stored mode word second.
  std::vector<std::pair<std::string, std::string>> seen;

 private:
  // GLib calls an emission hook for toggles of every toggle button in the process, hence the
  // filtering by handler and by name. The signal runs its class closure first, then hooks, then
  // connected handlers, so the mode word read here is still the one from before the handlers
  // change it.
  static gboolean Record(GSignalInvocationHint*, guint, const GValue* params, gpointer self) {
    GtkWidget* button = GTK_WIDGET(g_value_get_object(&params[0]));
    // Null for a button that was not built from an interface file, which the condition below
    // allows for.
    const char* name = glade_get_widget_name(button);
    static const std::set<std::string> kModes = {"FastCheckMode", "FullCheckMode",
                                                 "AdvancedCheckMode"};
    // FALSE leaves blocked handlers out, so a button counts only when a handler is really going to
    // run.
    const bool bound =
        g_signal_has_handler_pending(button, static_cast<ModeToggles*>(self)->signal_, 0, FALSE);
    if (bound && name && kModes.count(name)) {
      static_cast<ModeToggles*>(self)->seen.emplace_back(name,
                                                         OptionsConf.GetValueS("GUI_CheckMode"));
    }
    // TRUE keeps the hook installed. FALSE would remove it after the first emission, and the
    // second toggle of a radio switch would be lost.
    return TRUE;
  }
  gpointer class_;
  guint signal_;
  gulong hook_;
};

class CheckModePageTest : public DialogTest {};

// Switching a radio group emits toggled on the button going off as well as on the one coming on,
// so Full's handler runs although nobody chose Full. The order matters because the handler that
// runs last decides the stored word and the preset that remains.
TEST_F(CheckModePageTest, FastWhileTheFileStartsOnFullRunsBothHandlersFastLast) {
  ConfHolder& main = getMainConf();
  main.SetValueS("GUI_CheckMode", "Fast");
  // These values start out different from what the Fast preset leaves: heuristics on against off,
  // ByType against ByFormat. CheckArchives is true while CheckEMailFiles is false, so a final
  // false shows which key it was taken from.
  main.SetValueB("HeuristicAnalysis", true);
  main.SetValueS("ScanFiles", "ByType");
  main.SetValueB("CheckEMailFiles", false);
  main.SetValueB("CheckArchives", true);

  ModeToggles toggles;
  ASSERT_NE(OpenOptions(), nullptr);
  // Full goes off first (its handler stores "Full"), then Fast comes on.
  EXPECT_THAT(toggles.seen,
              ElementsAre(Pair("FullCheckMode", "Fast"), Pair("FastCheckMode", "Full")));
  EXPECT_TRUE(Active(Options("FastCheckMode")));
  EXPECT_EQ(OptionsConf.GetValueS("GUI_CheckMode"), "Fast");
  EXPECT_EQ(Markup(Options("InfoLabel")), FastMarkup);
  EXPECT_FALSE(gtk_widget_get_sensitive(Options("AdvancedOptionsButton")));
  // The Fast preset, applied to the working copy last.
  EXPECT_FALSE(OptionsConf.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(OptionsConf.GetValueS("ScanFiles"), "ByFormat");
  EXPECT_EQ(OptionsConf.GetValueI("ScanPriority"), -5);
  EXPECT_FALSE(OptionsConf.GetValueB("CheckArchives")) << "follows CheckEMailFiles";
  EXPECT_FALSE(OptionsConf.GetValueB("FollowLinks"));
  // The settings in force are untouched until Apply.
  EXPECT_TRUE(main.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(main.GetValueS("ScanFiles"), "ByType");
}

// Activating a radio button that is already active emits nothing. The page therefore keeps ByType
// and the disabled heuristics just as they were stored, with no preset written over them.
TEST_F(CheckModePageTest, FullAsTheFileStartsRunsNoHandlerAndAppliesNoPreset) {
  ConfHolder& main = getMainConf();
  main.SetValueS("GUI_CheckMode", "Full");
  main.SetValueS("ScanFiles", "ByType");
  main.SetValueB("HeuristicAnalysis", false);

  ModeToggles toggles;
  GtkWidget* dialog = OpenOptions();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(toggles.seen.empty());
  EXPECT_TRUE(Active(Options("FullCheckMode")));
  EXPECT_EQ(OptionsConf.GetValueS("ScanFiles"), "ByType");
  EXPECT_FALSE(OptionsConf.GetValueB("HeuristicAnalysis"));
  // The description keeps the interface file's own text.
  EXPECT_NE(Markup(Options("InfoLabel")), FastMarkup);
  EXPECT_NE(Markup(Options("InfoLabel")), AdvancedMarkup);
  EXPECT_NE(Markup(Options("InfoLabel")).find("All selected objects are scanned"),
            std::string::npos);
}

TEST_F(CheckModePageTest, AdvancedMakesTheAdvancedOptionsButtonSensitive) {
  getMainConf().SetValueS("GUI_CheckMode", "Advanced");
  ASSERT_NE(OpenOptions(), nullptr);
  EXPECT_TRUE(Active(Options("AdvancedCheckMode")));
  EXPECT_TRUE(gtk_widget_get_sensitive(Options("AdvancedOptionsButton")));
  EXPECT_EQ(Markup(Options("InfoLabel")), AdvancedMarkup);
  EXPECT_EQ(OptionsConf.GetValueS("GUI_CheckMode"), "Advanced");
  // The global pointer has to name the widget of the dialog now open, not merely some button.
  EXPECT_EQ(AdvancedOptionsButton, Options("AdvancedOptionsButton"));
}

// The mode word is compared whole and by case, so "Fullish" does not count as Full. The button
// that the interface file makes active then stays active, and the copy keeps the unmatched word as
// it is instead of correcting it.
TEST_F(CheckModePageTest, AWordInAnotherCaseMatchesNoButton) {
  for (const char* word : {"fast", "ADVANCED", "Fullish", ""}) {
    getMainConf().SetValueS("GUI_CheckMode", word);
    // A new recorder in each round, so toggles of one word cannot count for the next.
    ModeToggles toggles;
    ASSERT_NE(OpenOptions(), nullptr);
    EXPECT_TRUE(toggles.seen.empty()) << word;
    EXPECT_TRUE(Active(Options("FullCheckMode"))) << word;
    EXPECT_FALSE(gtk_widget_get_sensitive(Options("AdvancedOptionsButton"))) << word;
    EXPECT_EQ(OptionsConf.GetValueS("GUI_CheckMode"), word);
    // The dialog has to go before the next round: OpenOptions would otherwise present the open one
    // without filling it from the new word.
    gtk_widget_destroy(OptionsDialogWindow());
    guitest::Drain();
  }
}

// Goes through two modes in a row to show that the second choice undoes the first: the button made
// sensitive by Advanced is insensitive again under Fast.
TEST_F(CheckModePageTest, ChoosingAModeStoresItsWordTextAndButtonState) {
  ASSERT_NE(OpenOptions(), nullptr);
  SetActive(Options("AdvancedCheckMode"), true);
  EXPECT_EQ(OptionsConf.GetValueS("GUI_CheckMode"), "Advanced");
  EXPECT_EQ(Markup(Options("InfoLabel")), AdvancedMarkup);
  EXPECT_TRUE(gtk_widget_get_sensitive(Options("AdvancedOptionsButton")));
  SetActive(Options("FastCheckMode"), true);
  EXPECT_EQ(OptionsConf.GetValueS("GUI_CheckMode"), "Fast");
  EXPECT_EQ(Markup(Options("InfoLabel")), FastMarkup);
  EXPECT_FALSE(gtk_widget_get_sensitive(Options("AdvancedOptionsButton")));
  EXPECT_EQ(OptionsConf.GetValueS("ScanFiles"), "ByFormat");
  // The mode in force still equals that of a newly built holder, so neither choice left the
  // working copy.
  EXPECT_EQ(getMainConf().GetValueS("GUI_CheckMode"), ConfHolder().GetValueS("GUI_CheckMode"));
}

TEST_F(CheckModePageTest, TheAdvancedOptionsButtonOpensTheAdvancedDialog) {
  getMainConf().SetValueS("GUI_CheckMode", "Advanced");
  ASSERT_NE(OpenOptions(), nullptr);
  Click(Options("AdvancedOptionsButton"));
  EXPECT_NE(OpenWindow("Advanced"), nullptr);
}

// Set default refills only the page being shown, so the same click keeps the pending name on the
// actions page and drops it on the check mode page.
TEST_F(CheckModePageTest, FillingTheCheckModePageDropsAPendingSaveAs) {
  ASSERT_NE(OpenOptions(), nullptr);
  ClickAndAnswer(Options("SaveSettings1"), home_.path() + "/pending.ini");
  ASSERT_TRUE(SaveSetting);
  ShowPage("NoteBookOptions", options::PageActions);
  Click(Options("SetDefaultOptions"));
  EXPECT_TRUE(SaveSetting) << "another page keeps it";
  ShowPage("NoteBookOptions", options::PageCheckMode);
  Click(Options("SetDefaultOptions"));
  EXPECT_FALSE(SaveSetting);
}

class ActionsPageTest : public DialogTest {};

// The index is the entry's position in the action boxes. Matching is exact, so "delete" gives 0
// and not 2, and a null word also falls back to 0.
TEST_F(ActionsPageTest, ActionWordsSelectTheirEntry) {
  struct Case {
    const char* word;
    int index;
  };
  for (const Case& c : {Case{"Report", 0}, Case{"Cure", 1}, Case{"Delete", 2}, Case{"", 0},
                        Case{"delete", 0}, Case{"Quarantine", 0}}) {
    EXPECT_EQ(actions_set_default_helper(c.word), c.index) << c.word;
  }
  EXPECT_EQ(actions_set_default_helper(nullptr), 0);
}

TEST_F(ActionsPageTest, EveryActionBoxShowsItsKeyAndAnUnknownWordBecomesReport) {
  const std::vector<std::string> keys = {
      "InfectedFiles",         "IncurableFiles",     "ActionRiskware",
      "ActionJokes",           "ActionInfectedMail", "ActionInfectedContainer",
      "ActionInfectedArchive", "ActionHacktools",    "ActionDialers",
      "ActionAdware",          "SuspiciousFiles"};
  ConfHolder& main = getMainConf();
  const char* words[] = {"Delete", "Cure", "Quarantine"};
  // The words repeat in threes: keys[0] gets Delete, keys[1] Cure, keys[2] Quarantine, keys[3]
  // Delete again. The unknown word thus lands on indexes 2, 5 and 8.
  for (size_t i = 0; i < keys.size(); ++i) main.SetValueS(keys[i], words[i % 3]);

  ASSERT_NE(OpenOptions(), nullptr);
  for (size_t i = 0; i < keys.size(); ++i) {
    const int expected = actions_set_default_helper(words[i % 3]);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Options(keys[i].c_str()))), expected)
        << keys[i];
    // Selecting entry 0 from nothing stores "Report" for the unknown word.
    EXPECT_EQ(OptionsConf.GetValueS(keys[i]), i % 3 == 2 ? "Report" : words[i % 3]) << keys[i];
    // Opening alone rewrites the unknown word in the copy; the settings in force still say
    // Quarantine.
    EXPECT_EQ(main.GetValueS(keys[i]), words[i % 3]) << keys[i];
  }
  EXPECT_EQ(InfectedFiles, Options("InfectedFiles"));
  EXPECT_EQ(SuspiciousFiles, Options("SuspiciousFiles"));
}

// Entry 1 stores Cure and entry 2 stores Delete, each replacing the word before it. Clearing the
// selection with -1 leaves Delete in place, and that is what Apply then carries over.
TEST_F(ActionsPageTest, ChoosingAnEntryStoresItsWordInTheWorkingCopyOnly) {
  ASSERT_NE(OpenOptions(), nullptr);
  gtk_combo_box_set_active(GTK_COMBO_BOX(Options("ActionInfectedArchive")), 1);
  guitest::Drain();
  EXPECT_EQ(OptionsConf.GetValueS("ActionInfectedArchive"), "Cure");
  EXPECT_EQ(getMainConf().GetValueS("ActionInfectedArchive"), "Report");
  gtk_combo_box_set_active(GTK_COMBO_BOX(Options("ActionInfectedArchive")), 2);
  guitest::Drain();
  EXPECT_EQ(OptionsConf.GetValueS("ActionInfectedArchive"), "Delete");
  // No selection stores nothing.
  gtk_combo_box_set_active(GTK_COMBO_BOX(Options("ActionInfectedArchive")), -1);
  guitest::Drain();
  EXPECT_EQ(OptionsConf.GetValueS("ActionInfectedArchive"), "Delete");
  Click(Options("ApplySettingsButton"));
  EXPECT_EQ(getMainConf().GetValueS("ActionInfectedArchive"), "Delete");
}

// The order is part of the contract, since a word is turned into a row number: swapping two rows
// would make a box show one action for another.
TEST_F(ActionsPageTest, EveryBoxListsTheActionsInTableOrder) {
  ASSERT_NE(OpenOptions(), nullptr);
  for (const char* key : {"InfectedFiles", "IncurableFiles", "ActionRiskware", "ActionJokes",
                          "ActionInfectedMail", "ActionInfectedContainer", "ActionInfectedArchive",
                          "ActionHacktools", "ActionDialers", "ActionAdware", "SuspiciousFiles"}) {
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(Options(key)));
    EXPECT_THAT(Column(model, 0), ElementsAre("Report", "Cure", "Delete")) << key;
  }
}

}  // namespace
}  // namespace optionstest

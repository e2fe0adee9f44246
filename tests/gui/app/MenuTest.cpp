// The start controls and the check-mode menu of the main window, driven
// through the real widgets and handlers of its interface file.
#include <gtest/gtest.h>

#include <string>

#include "MainWindowFixture.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

class MenuTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_NE(LoadMainWindow(), nullptr);
    // The parts of the window's start-up that these controls need.
    GetTextInit();
    InitStartButtonIcon(main_window_->xml);
    InitMenu(main_window_->xml);
    guitest::Drain();
  }
  static bool Active(GtkWidget* item) {
    return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
  }
  // What the user does: opens the Settings menu, then clicks an item.
  void OpenSettingsMenu() {
    gtk_menu_item_activate(GTK_MENU_ITEM(Widget("SettingsItem")));
    guitest::Drain();
  }
  static void Click(GtkWidget* item) {
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    guitest::Drain();
  }
  static std::string Mode() { return getMainConf().GetValueS("GUI_CheckMode"); }
};

TEST_F(MenuTest, MenuWidgetsAreTheInterfaceFilesOnes) {
  EXPECT_EQ(FastModeItem, Widget("FastModeItem"));
  EXPECT_EQ(FullModeItem, Widget("FullModeItem"));
  EXPECT_EQ(AdvancedModeItem, Widget("AdvancedModeItem"));
  EXPECT_EQ(AdvancedOpt, Widget("AdvancedOpt"));
  EXPECT_TRUE(GTK_IS_RADIO_MENU_ITEM(FastModeItem));
  EXPECT_TRUE(GTK_IS_MENU_ITEM(AdvancedOpt));
}

// Each choice stores its word, sets the advanced options item and applies
// the mode's preset to the main configuration.
TEST_F(MenuTest, ChoosingAModeStoresItAndAppliesItsPreset) {
  struct Step {
    GtkWidget** item;
    const char* word;
    bool advanced_options;
    const char* scan_files;  // the preset's ScanFiles; null: left as it was
  } steps[] = {
      {&FastModeItem, "Fast", false, "ByFormat"}, {&AdvancedModeItem, "Advanced", true, nullptr},
      {&FullModeItem, "Full", false, "All"},      {&AdvancedModeItem, "Advanced", true, nullptr},
      {&FastModeItem, "Fast", false, "ByFormat"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.word);
    getMainConf().SetValueS("ScanFiles", "ByType");
    Click(*s.item);
    EXPECT_TRUE(Active(*s.item));
    EXPECT_EQ(Mode(), s.word);
    EXPECT_EQ(gtk_widget_get_sensitive(AdvancedOpt), s.advanced_options);
    EXPECT_EQ(getMainConf().GetValueS("ScanFiles"), s.scan_files ? s.scan_files : "ByType");
  }
}

TEST_F(MenuTest, OpeningTheSettingsMenuShowsTheStoredModeAndAppliesItsPresetOnce) {
  Click(FastModeItem);
  ASSERT_TRUE(Active(FastModeItem));
  // The configuration now says Full (a loaded file, the options dialog)
  // while the menu still shows Fast.
  getMainConf().SetValueS("GUI_CheckMode", "Full");
  OpenSettingsMenu();
  EXPECT_TRUE(Active(FullModeItem));
  EXPECT_FALSE(Active(FastModeItem));
  EXPECT_EQ(Mode(), "Full");
  EXPECT_EQ(getMainConf().GetValueS("ScanFiles"), "All");
  EXPECT_TRUE(getMainConf().GetValueB("HeuristicAnalysis"));
  EXPECT_FALSE(gtk_widget_get_sensitive(AdvancedOpt));
  // Menu and setting agree now: opening it again changes nothing.
  getMainConf().SetValueS("ScanFiles", "ByType");
  OpenSettingsMenu();
  EXPECT_EQ(getMainConf().GetValueS("ScanFiles"), "ByType");
  EXPECT_TRUE(Active(FullModeItem));
}

// Only the second letter of the stored word counts.
TEST_F(MenuTest, SettingsMenuReadsTheSecondLetterOnly) {
  struct Case {
    const char* stored;
    GtkWidget** expected;  // the item active afterwards
  } cases[] = {
      {"Advanced", &AdvancedModeItem},
      {"Fast", &FastModeItem},
      {"Full", &FullModeItem},
      {"xdvanced", &AdvancedModeItem},
      {"Fa", &FastModeItem},
      {"", &FastModeItem},
      {"F", &FastModeItem},
      {"Fxst", &FastModeItem},
      {"fULL", &FastModeItem},
      {"full", &FullModeItem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
    getMainConf().SetValueS("GUI_CheckMode", c.stored);
    OpenSettingsMenu();
    EXPECT_TRUE(Active(*c.expected));
    EXPECT_EQ(gtk_widget_get_sensitive(AdvancedOpt), Active(AdvancedModeItem));
  }
}

TEST_F(MenuTest, AdvancedOptionsItemFollowsTheAdvancedItemWhenTheMenuOpens) {
  getMainConf().SetValueS("GUI_CheckMode", "Advanced");
  OpenSettingsMenu();
  EXPECT_TRUE(Active(AdvancedModeItem));
  EXPECT_TRUE(gtk_widget_get_sensitive(AdvancedOpt));
  // An unreadable word leaves the items, and the option follows them.
  getMainConf().SetValueS("GUI_CheckMode", "?");
  OpenSettingsMenu();
  EXPECT_TRUE(Active(AdvancedModeItem));
  EXPECT_TRUE(gtk_widget_get_sensitive(AdvancedOpt));
}

TEST_F(MenuTest, ScanSubDirsBoxStoresItsState) {
  for (bool active : {false, true, false}) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(ScanSubDirs), active);
    guitest::Drain();
    EXPECT_EQ(getMainConf().GetValueB("ScanSubDirectories"), active);
  }
}

TEST_F(MenuTest, StartLookIsShownOnBothToggles) {
  StartButtonSetLook("Stop", "gtk-media-stop");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(Widget("StartButtonLabel"))), "Stop");
  gchar* stock = nullptr;
  GtkIconSize size = GTK_ICON_SIZE_INVALID;
  gtk_image_get_stock(GTK_IMAGE(Widget("StartIcon")), &stock, &size);
  EXPECT_STREQ(stock, "gtk-media-stop");
  EXPECT_EQ(size, GTK_ICON_SIZE_BUTTON);
  GtkToolButton* tool = GTK_TOOL_BUTTON(Widget("StartButton1"));
  EXPECT_STREQ(gtk_tool_button_get_stock_id(tool), "gtk-media-stop");
  EXPECT_STREQ(gtk_tool_button_get_label(tool), "Stop");
  StartButtonSetLook("Start", "gtk-media-play");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(Widget("StartButtonLabel"))), "Start");
  EXPECT_STREQ(gtk_tool_button_get_stock_id(tool), "gtk-media-play");
}

// The toolbar toggle and the Start item only move StartButton; what the
// scan does with it is the scan's. A stand-alone toggle button takes the
// main one's place, so that no scan starts here.
class StartForwardingTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    window_start_button_ = StartButton;
    StartButton = gtk_toggle_button_new();
    g_object_ref_sink(StartButton);
  }
  void TearDown() override {
    gtk_widget_destroy(StartButton);
    g_object_unref(StartButton);
    StartButton = window_start_button_;
    MenuTest::TearDown();
  }
  static bool StartActive() { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(StartButton)); }
  GtkWidget* window_start_button_ = nullptr;
};

TEST_F(StartForwardingTest, ToolbarToggleSetsTheStartButtonToItsOwnState) {
  GtkToggleToolButton* tool = GTK_TOGGLE_TOOL_BUTTON(StartButton1);
  ASSERT_EQ(StartButton1, Widget("StartButton1"));
  gtk_toggle_tool_button_set_active(tool, TRUE);
  guitest::Drain();
  EXPECT_TRUE(StartActive());
  gtk_toggle_tool_button_set_active(tool, FALSE);
  guitest::Drain();
  EXPECT_FALSE(StartActive());
}

TEST_F(StartForwardingTest, StartItemInvertsTheStartButton) {
  GtkWidget* item = Widget("StartItem");
  for (bool expected : {true, false, true}) {
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    guitest::Drain();
    EXPECT_EQ(StartActive(), expected);
  }
}

}  // namespace

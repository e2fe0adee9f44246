// The three ways to start and stop a scan, on a real scan run of the
// stand-in scanner: the Start toggle, the toolbar toggle and the Start
// menu item act on one and the same run and show it alike.
#include <gtest/gtest.h>

#include <string>

#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "scan/ScanControl.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"

namespace {

class StartControlsScanTest : public scantest::ScanWindowTest {
 protected:
  // A scan that stays on its first object for a minute unless stopped.
  void SetUp() override {
    ScanWindowTest::SetUp();
    Tree("file a.txt \"a\"\nfile b.txt \"b\"\n");
    ScannerDelay(60000);
    SetTargets({tree_.path()});
    getMainConf().SetValueS("ShellVersion", "");
  }
  // The scanner has started and written its information lines.
  static bool WaitUntilScanning() {
    return guitest::WaitFor([] {
      return ScannerPid != 0 &&
             getMainConf().GetValueS("ShellVersion").find("stand-in") != std::string::npos;
    });
  }
  static bool ToolbarActive() {
    return gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1));
  }
  static void PressToolbar(bool active) {
    gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), active);
    guitest::Drain();
  }
  static void ChooseStartItem() {
    gtk_menu_item_activate(
        GTK_MENU_ITEM(glade_xml_get_widget(glade_get_widget_tree(StartButton), "StartItem")));
    guitest::Drain();
  }
  void ExpectRunningLook() {
    EXPECT_TRUE(StartActive());
    EXPECT_TRUE(ToolbarActive());
    EXPECT_EQ(StartLabel(), "Stop");
    GtkToolButton* tool = GTK_TOOL_BUTTON(StartButton1);
    EXPECT_STREQ(gtk_tool_button_get_label(tool), "Stop");
    EXPECT_STREQ(gtk_tool_button_get_stock_id(tool), "gtk-media-stop");
  }
  void ExpectIdleLook() {
    EXPECT_FALSE(StartActive());
    EXPECT_FALSE(ToolbarActive());
    EXPECT_EQ(StartLabel(), "Start");
    EXPECT_STREQ(gtk_tool_button_get_label(GTK_TOOL_BUTTON(StartButton1)), "Start");
    EXPECT_TRUE(gtk_widget_get_sensitive(StartButton));
    EXPECT_TRUE(gtk_widget_get_sensitive(StartButton1));
  }
};

TEST_F(StartControlsScanTest, ToolbarToggleStartsAndStopsTheScan) {
  PressToolbar(true);
  ASSERT_TRUE(WaitUntilScanning());
  EXPECT_EQ(ScannerRuns().size(), 1u);
  ExpectRunningLook();
  PressToolbar(false);
  ASSERT_TRUE(WaitForReset());
  guitest::Drain();
  ExpectIdleLook();
  EXPECT_EQ(ScannerRuns().size(), 1u) << "one run for both toggles";
}

TEST_F(StartControlsScanTest, ToolbarToggleStopsAScanStartedWithTheStartButton) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  ASSERT_TRUE(WaitUntilScanning());
  ExpectRunningLook();
  PressToolbar(false);
  ASSERT_TRUE(WaitForReset());
  guitest::Drain();
  ExpectIdleLook();
}

TEST_F(StartControlsScanTest, StartItemStartsAScanAndStopsTheRunningOne) {
  ChooseStartItem();
  ASSERT_TRUE(WaitUntilScanning());
  ExpectRunningLook();
  ChooseStartItem();
  ASSERT_TRUE(WaitForReset());
  guitest::Drain();
  ExpectIdleLook();
  EXPECT_EQ(ScannerRuns().size(), 1u);
}

}  // namespace

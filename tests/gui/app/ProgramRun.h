// Runs the whole program in this process: VtMain with a main loop that the
// test ends by closing the window as a user would.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include <functional>

#include "MainWindowFixture.h"
#include "app/MainWindow.h"
#include "tests/gui/GuiTestSupport.h"

namespace apptest {

class ProgramRunTest : public MainWindowTest {
 protected:
  bool MakesIcons() const override { return false; }

  enum class Close { kWindowFrame, kQuitItem };

  struct Run {
    Close how;
    std::function<void()> before_close;
    bool closed = false;
    bool timed_out = false;
  };

  static gboolean CloseWhenShown(gpointer data) {
    auto* run = static_cast<Run*>(data);
    if (!VantorScannerMainWindow || !gtk_widget_get_mapped(VantorScannerMainWindow)) return TRUE;
    if (run->before_close) run->before_close();
    run->closed = true;
    if (run->how == Close::kWindowFrame) {
      // What the window manager sends when the frame's close button is hit.
      guitest::CloseWithFrame(VantorScannerMainWindow);
    } else {
      GladeXML* xml = glade_get_widget_tree(VantorScannerMainWindow);
      gtk_menu_item_activate(GTK_MENU_ITEM(glade_xml_get_widget(xml, "QuitItem")));
    }
    return FALSE;
  }

  static gboolean GiveUp(gpointer data) {
    static_cast<Run*>(data)->timed_out = true;
    if (gtk_main_level() > 0) gtk_main_quit();
    return FALSE;
  }

  int RunProgram(Run& run) {
    char arg0[] = "VantorGUI_Unix";
    char* argv[] = {arg0, nullptr};
    int argc = 1;
    const guint closer = g_timeout_add(20, CloseWhenShown, &run);
    const guint guard = g_timeout_add_seconds(30, GiveUp, &run);
    const int status = VtMain(argc, argv);
    if (!run.closed) g_source_remove(closer);
    if (!run.timed_out) g_source_remove(guard);
    return status;
  }
};

}  // namespace apptest

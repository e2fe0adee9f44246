#include "app/DesktopWindow.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "app/DesktopSession.h"
#include "config/ProgramSettings.h"
#include "targets/FileList.h"

namespace {

struct Layout {
  int width = 0;
  int height = 0;
  int pane = 0;
  bool operator!=(const Layout& other) const {
    return width != other.width || height != other.height || pane != other.pane;
  }
};

// What the settings held at the start, and what the window shows now.
Layout loaded;
Layout noted;

gboolean OnConfigure(GtkWidget* window, GdkEventConfigure*, gpointer) {
  // A maximised or full-screen window has the screen's size, not the
  // user's: the size to come back to is the one before.
  GdkWindow* shown = gtk_widget_get_window(window);
  const GdkWindowState state = shown ? gdk_window_get_state(shown) : GdkWindowState(0);
  if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
  gtk_window_get_size(GTK_WINDOW(window), &noted.width, &noted.height);
  return FALSE;
}

void OnPaneMoved(GtkWidget* paned, GParamSpec*, gpointer) {
  noted.pane = gtk_paned_get_position(GTK_PANED(paned));
}

}  // namespace

void DesktopWindowInit(GladeXML* xml) {
  GtkWidget* window = glade_xml_get_widget(xml, "VantorScannerMainWindow");
  GtkWidget* paned = glade_xml_get_widget(xml, "MainPaned");
  if (!window) return;
  const ProgramSettings& settings = TheProgramSettings();
  loaded = {settings.Get(ProgramKeys::kWindowWidth), settings.Get(ProgramKeys::kWindowHeight),
            settings.Get(ProgramKeys::kPanePosition)};
  noted = loaded;
  if (loaded.width > 0 && loaded.height > 0) {
    // A size from a larger screen than this one would put the window's
    // edges out of reach.
    GdkScreen* screen = gtk_window_get_screen(GTK_WINDOW(window));
    gtk_window_resize(GTK_WINDOW(window), std::min(loaded.width, gdk_screen_get_width(screen)),
                      std::min(loaded.height, gdk_screen_get_height(screen)));
  }
  if (paned && loaded.pane > 0) gtk_paned_set_position(GTK_PANED(paned), loaded.pane);
  g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), nullptr);
  if (paned) g_signal_connect(paned, "notify::position", G_CALLBACK(OnPaneMoved), nullptr);
  AcceptDroppedTargets(window);
  TheDesktopSession().WindowReady(window);
}

bool SaveWindowLayout(std::string* problem) {
  if (!(noted != loaded)) return true;
  ProgramSettings& settings = TheProgramSettings();
  settings.Set(ProgramKeys::kWindowWidth, noted.width);
  settings.Set(ProgramKeys::kWindowHeight, noted.height);
  settings.Set(ProgramKeys::kPanePosition, noted.pane);
  if (!settings.Save(problem)) return false;
  loaded = noted;
  return true;
}

// Start-up and the main window: the order in which the program's parts are
// brought up, and what closing the window does.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

class VtGladeInit;

// The main window itself and its status bar; set once at start-up.
extern GtkWidget* VantorScannerMainWindow;
extern GtkWidget* sb_label;

// Connects the parts that speak to each other across folders: scan runs
// show themselves in the main window, and a run's report hears of result
// rows going. Init runs it first.
void WireParts();

// The start-up that follows loading the main description: the settings
// first, then the window's parts (which take their state from them), then
// the per-user workspace.
void Init(const VtGladeInit& init);

// Brings up the main window's parts in their fixed order.
void VantorScannerMainWindowInit(const GladeXML* xml);

// The whole program, as main() runs it: returns its exit status.
int VtMain(int argc, char** argv);

extern "C" {
// The main window is being closed: while a scan runs, asks whether to stop
// it and quit (TRUE, the window stays, when the answer is no); then saves
// the settings when the user asked for that and returns 0, so the window
// goes away.
int on_VantorScannerMainWindow_toggled(GtkWidget* widget, gpointer data);
// The main window is gone: the main loop ends.
int on_VantorScannerMainWindow_destroy(GtkWidget* widget, gpointer data);
// File > Quit: closes the main window the same way.
int on_QuitItem_activate(GtkWidget* widget, gpointer data);
}

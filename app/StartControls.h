// The main window's start and stop controls (Start, its toolbar toggle
// and menu item, Cure), the subdirectories box, the check-mode menu and
// the help menu.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

// Widgets of the main window, named like the widgets; set once at start-up.
extern GtkWidget* StartButton;       // toggle button: scans while active
extern GtkWidget* StartButton1;      // toolbar toggle kept in step with it
extern GtkWidget* StartButtonLabel;  // label inside StartButton
extern GtkWidget* StartIcon;         // image inside StartButton
extern GtkWidget* ScanSubDirs;       // check box "scan subdirectories"
extern GtkWidget* ProgressBar;
extern GtkWidget* FastModeItem;  // radio menu items of the check modes
extern GtkWidget* FullModeItem;
extern GtkWidget* AdvancedModeItem;
extern GtkWidget* AdvancedOpt;  // opens the advanced options

// Looks up the start controls and the progress bar, and ticks ScanSubDirs
// from ScanSubDirectories.
void InitStartButtonIcon(GladeXML* xml);
// Shows `label` and the stock image `stock` on both start toggles.
void StartButtonSetLook(const char* label, const char* stock);
// Looks up the check-mode items and the advanced options item.
void InitMenu(const GladeXML* xml);

extern "C" {
// Becoming active starts a scan run (a cure run after the Cure button),
// becoming inactive stops it.
int on_StartButton_toggled(GtkWidget* widget, gpointer data);
// Cure: a cure run over the ticked results.
int on_CureButton_clicked(GtkWidget* widget, gpointer data);
int on_ScanSubDirs_toggled(GtkWidget* widget, gpointer data);
int on_StartButton1_toggled(GtkWidget* widget, gpointer data);
int on_StartItem_activate(GtkWidget* widget, gpointer data);
int on_SettingsItem_activate(GtkWidget* widget, gpointer data);
int on_FastModeItem_activate(GtkWidget* widget, gpointer data);
int on_FullModeItem_activate(GtkWidget* widget, gpointer data);
int on_AdvancedModeItem_activate(GtkWidget* widget, gpointer data);
int on_ContentsItem_activate(GtkWidget* widget, gpointer data);
}

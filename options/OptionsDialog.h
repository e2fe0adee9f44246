// The options dialog: the user edits a working copy of the settings,
// OptionsConf, and Apply makes the whole copy the settings in force. Also
// the main window's commands that save and load settings files.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include <memory>

#include "config/ConfHolder.h"
#include "config/OwnedText.h"
#include "widgets/Shell.h"

class Table;

namespace options {

// Notebook pages of the options dialog, and the two values that address
// no single page.
enum OptionsPage : int {
  PageNothing = -2,
  PageAll = -1,
  PageGeneral = 0,
  PageActions = 1,
  PageCheckMode = 2,
  PagePrograms = 3,
  PageInformation = 4,
};

// Gives `table` a new two-column store (ticked, path) shown as one "File"
// column of paths, the way the dialogs' path lists look. The view holds a
// reference; the caller owns the one returned.
GtkListStore* NewPathList(Table& table);

}  // namespace options

// The working copy the dialog edits; the catalogue defaults until the
// dialog first opens.
extern ConfHolder OptionsConf;
// A settings file chosen with "Save as" and not yet written: the next Apply
// of either options dialog writes it. Null when none is pending.
extern OwnedText SaveSetting;

// Writes the main configuration to the pending "Save as" file, makes that
// its settings file, and clears the pending name. Nothing when none is
// pending.
void WritePendingSaveAs();
// The save when the main window closes: false, and the reason on standard
// error, when the settings could not be written.
bool SaveSettingsAtExit();

// Stores the tree of a newly loaded dialog, builds its lists and fills
// every page from the main configuration.
void OptionsDialogInit(const VtGladeInit& init);
void InitNoteBook(const GladeXML* xml);
// Makes the working copy a copy of `source` and fills the widgets of
// `page` (an options::OptionsPage, or any further page index, which only
// replaces the copy). Does nothing while no dialog is open.
int OptionsDialog_SetDefault(const ConfHolder& source, int page);
// The excluded-paths list and the list of loaded virus databases.
GtkTreeModel* ExludePathsList_SetDefault();
GtkWidget* InitExludePathsList(const GladeXML* xml);
GtkWidget* InitLoadBasesTreeView(const GladeXML* xml);
GtkTreeModel* FileListTable_SetDefault();

// The open dialog's root widget; null while none is open.
GtkWidget* OptionsDialogWindow();

extern "C" {
// Widgets of the open dialog, named like them; null while none is open.
extern GtkWidget* ScannerPathEntry;
extern GtkWidget* UpdaterPathEntry;
extern GtkWidget* ProxyPassword;
extern GtkWidget* ProxyLogin;
extern GtkWidget* AutoSaveSettingsAtExit;
extern GtkWidget* ClearStatisticsAtCheckButton;
extern GtkWidget* engine_ver_label;
extern GtkWidget* shell_ver_label;
extern GtkWidget* last_update_time_label;
extern GtkWidget* total_viruses_label;

int on_OptionButton_clicked(GtkWidget* widget, gpointer data);
int InitScannerOptionsDialog();

int on_ScannerPathEntry_changed(GtkEditable* entry, gpointer data);
int on_UpdaterPathEntry_changed(GtkEditable* entry, gpointer data);
int on_ProxyLogin_changed(GtkEditable* entry, gpointer data);
int on_ProxyPassword_changed(GtkEditable* entry, gpointer data);
int on_AutoSaveSettingsAtExit_toggled(GtkToggleButton* button, gpointer data);
int on_ClearStatisticsAtCheckButton_toggled(GtkToggleButton* button, gpointer data);
int on_AddExcludePathButton_clicked(GtkWidget* widget, gpointer data);
// Bound with the excluded-paths view as its object.
int on_DeleteExcludePathButton_clicked(GtkTreeView* view, gpointer data);

int on_ApplySettingsButton_clicked(GtkWidget* widget, gpointer data);
int on_SetDefaultOptions_clicked(GtkWidget* widget, gpointer data);
// Save as (written by the next Apply) and Load, on the working copy.
int on_SaveSettings1_clicked(GtkWidget* widget, gpointer data);
int on_LoadSettings1_clicked(GtkWidget* widget, gpointer data);

// The main window's settings commands, on the main configuration.
int on_SaveSettings_clicked(GtkWidget* widget, gpointer data);
int on_SaveSettings2_clicked(GtkWidget* widget, gpointer data);
int on_LoadSettings_clicked(GtkWidget* widget, gpointer data);
}

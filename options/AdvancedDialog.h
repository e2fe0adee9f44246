// The advanced options dialog: the scanner settings that the Advanced
// check mode leaves to the user, edited in a working copy of their own,
// getAdvancedConf(), that Apply makes the settings in force.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include "config/ConfHolder.h"
#include "widgets/Shell.h"

// Notebook pages of the advanced dialog.
namespace advanced {
enum AdvancedPage : int {
  PageAll = -1,
  PagePaths = 0,
  PageScannedFiles = 1,
  PageLogging = 2,
  PageArchives = 3,
  PageOther = 4,
};
}  // namespace advanced

// Builds the newly loaded dialog and fills every page from the main
// configuration.
void AdvancedInit(const VtGladeInit& init);
// Shows the values of `source` in the widgets of `page` (-1: all pages).
// Does not copy `source` into the working copy; the handlers of the
// widgets whose state changes store it there. Nothing while no advanced
// dialog is open.
int Advanced_SetDefault(ConfHolder& source, int page);

// The two lists: virus base masks and file type patterns.
GtkWidget* InitVirusBaseList(const GladeXML* xml);
GtkTreeModel* VirusPathList_SetDefault(ConfHolder& source);
GtkWidget* InitExectionList(const GladeXML* xml);
GtkTreeModel* ExectionPathList_SetDefault(ConfHolder& source);
// Drops the lists' stores when their dialog goes away.
void ForgetAdvancedLists();

// The option menus' word tables: the index of `word`, or -1.
int GetIndex_facility_optionmenu(const char* word);
int GetIndex_priority_optionmenu(const char* word);
int GetIndex_updater_log_level_optionmenu(const char* word);
// The position of the first entry of [begin, end) equal to `word`, or -1.
int _GetIndex(const char* word, const char** begin, const char** end);
// The words of the tables, by index; null outside the table.
const char* FacilityWord(int index);
const char* PriorityWord(int index);
const char* UpdaterLogLevelWord(int index);

// The open dialog's root widget; null while none is open.
GtkWidget* AdvancedDialogWindow();

extern "C" {
// Widgets of the open dialog, named like them; null while none is open.
extern GtkWidget* engine_path_entry;
extern GtkWidget* update_path_entry;
extern GtkWidget* temp_path_entry;
extern GtkWidget* all_sm_radiobutton;
extern GtkWidget* by_type_sm_radiobutton;
extern GtkWidget* by_format_sm_radiobutton;
extern GtkWidget* follow_links_checkbutton;
extern GtkWidget* check_archives_checkbutton;
extern GtkWidget* check_email_files_checkbutton;
extern GtkWidget* ExectionsList;
extern GtkWidget* ExectionsButtons;
extern GtkWidget* file_name_radiobutton;
extern GtkWidget* sys_log_radiobutton;
extern GtkWidget* file_name_entry;
extern GtkWidget* facility_optionmenu;
extern GtkWidget* priority_optionmenu;
extern GtkWidget* limit_log_checkbutton;
extern GtkWidget* max_log_spinbutton;
extern GtkWidget* updater_log_level_optionmenu;
extern GtkWidget* updater_log_file_entry;
extern GtkWidget* enable_delete_archive_checkbutton;
extern GtkWidget* max_compression_ratio_spinbutton;
extern GtkWidget* max_archive_level_spinbutton;
extern GtkWidget* compression_check_threshold_spinbutton;
extern GtkWidget* max_file_size_extract_spinbutton;
extern GtkWidget* high_scan_priority_radio_button;
extern GtkWidget* normal_scan_priority_radiobutton;
extern GtkWidget* low_scan_priority_radiobutton;
extern GtkWidget* updater_timeout_spinbutton;
extern GtkWidget* heuristic_analysis;
extern GtkWidget* sys_log_panel;
extern GtkWidget* log_file_name_panel;
extern GtkWidget* hbox_limit_log_control;

// Opens the dialog (the main window's menu item and the options dialog's
// button); brings an open one to the front instead.
int on_AdvancedOpt_activate(GtkWidget* widget, gpointer data);

int on_ApplyAdvancedSettingsButton_clicked(GtkWidget* widget, gpointer data);
// Applies without writing a pending "Save as".
int on_ApplyAdvanced_SetDefaulttingsButton_clicked(GtkWidget* widget, gpointer data);
int on_SetDefaultAdvanced_clicked(GtkWidget* widget, gpointer data);

int on_AddVirusBaseButton_clicked(GtkWidget* widget, gpointer data);
// Bound with their list's view as the object.
int on_DeleteVirusBaseButton_clicked(GtkTreeView* view, gpointer data);
int on_add_ft_button_clicked(GtkWidget* widget, gpointer data);
int on_delete_ft_button_clicked(GtkTreeView* view, gpointer data);

int on_engine_path_entry_changed(GtkEditable* entry, gpointer data);
int on_update_path_entry_changed(GtkEditable* entry, gpointer data);
int on_temp_path_entry_changed(GtkEditable* entry, gpointer data);
int on_updater_log_file_entry_changed(GtkEditable* entry, gpointer data);
int on_file_name_entry_changed(GtkEditable* entry, gpointer data);

int on_all_sm_radiobutton_toggled(GtkToggleButton* button, gpointer data);
int on_by_type_sm_radiobutton_toggled(GtkToggleButton* button, gpointer data);
int on_by_format_sm_radiobutton_toggled(GtkToggleButton* button, gpointer data);
int on_follow_links_checkbutton_toggled(GtkToggleButton* button, gpointer data);
int on_check_archives_checkbutton_toggled(GtkToggleButton* button, gpointer data);
int on_check_email_files_checkbutton_toggled(GtkToggleButton* button, gpointer data);
int on_file_name_radiobutton_toggled(GtkToggleButton* button, gpointer data);
int on_sys_log_radiobutton_toggled(GtkToggleButton* button, gpointer data);
int on_limit_log_checkbutton_toggled(GtkToggleButton* button, gpointer data);
int on_enable_delete_archive_checkbutton_toggled(GtkToggleButton* button, gpointer data);
int on_heuristic_analysis_toggled(GtkToggleButton* button, gpointer data);
int on_high_scan_priority_radio_button_toggled(GtkToggleButton* button, gpointer data);
int on_normal_scan_priority_radiobutton_toggled(GtkToggleButton* button, gpointer data);
int on_low_scan_priority_radiobutton_toggled(GtkToggleButton* button, gpointer data);

int on_facility_optionmenu_changed(GtkComboBox* box, gpointer data);
int on_priority_optionmenu_changed(GtkComboBox* box, gpointer data);
int on_updater_log_level_optionmenu_changed(GtkComboBox* box, gpointer data);

int on_max_log_spinbutton_value_changed(GtkSpinButton* spin, gpointer data);
int on_max_compression_ratio_spinbutton_value_changed(GtkSpinButton* spin, gpointer data);
int on_max_archive_level_spinbutton_value_changed(GtkSpinButton* spin, gpointer data);
int on_compression_check_threshold_spinbutton_value_changed(GtkSpinButton* spin, gpointer data);
int on_max_file_size_extract_spinbutton_value_changed(GtkSpinButton* spin, gpointer data);
int on_updater_timeout_spinbutton_value_changed(GtkSpinButton* spin, gpointer data);
}

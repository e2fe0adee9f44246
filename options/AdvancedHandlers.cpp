// The advanced dialog's handlers: each stores its widget's new state in the
// advanced working copy at once, so that Apply takes what the user sees.
#include "config/ConfHolder.h"
#include "options/AdvancedDialog.h"

namespace {

// The one way the handlers here reach the configuration; none of them writes to the main one.
ConfHolder& Working() {
  return getAdvancedConf();
}

// Runs on every edit, so half-typed and empty texts are stored too, and the last one stands when
// Apply is pressed.
void StoreText(const char* key, GtkEditable* entry) {
  Working().SetValueS(key, gtk_entry_get_text(GTK_ENTRY(entry)));
}

void StoreActive(const char* key, GtkToggleButton* button) {
  Working().SetValueB(key, gtk_toggle_button_get_active(button));
}

// Stores a whole number: GTK rounds the spin button's value to the nearest integer.
void StoreInt(const char* key, GtkSpinButton* spin) {
  Working().SetValueI(key, gtk_spin_button_get_value_as_int(spin));
}

// The file types list is only used while files are chosen by type.
void ScanFilesChosen(const char* word, bool byType) {
  Working().SetValueS("ScanFiles", word);
  // The widget pointers are null while no dialog is bound, so a signal that arrives then still
  // stores the word but leaves the widgets alone.
  if (ExectionsList) gtk_widget_set_sensitive(ExectionsList, byType);
  if (ExectionsButtons) gtk_widget_set_sensitive(ExectionsButtons, byType);
}

// Makes one panel usable and greys out the other, so the two never both accept input after a
// switch.
void LogDestinationChosen(bool syslog) {
  if (sys_log_panel) gtk_widget_set_sensitive(sys_log_panel, syslog);
  if (log_file_name_panel) gtk_widget_set_sensitive(log_file_name_panel, !syslog);
}

// A null word comes from an index outside the menu's table, such as -1 for no selection; the key
// then keeps its value.
void StoreWord(const char* key, const char* word) {
  if (word) Working().SetValueS(key, word);
}

// Only the button that comes on speaks for the group.
void StorePriority(GtkToggleButton* button, int priority) {
  // A switch from high to low calls both handlers: the high button is off by then and is ignored,
  // and the low one stores -10. The order of the two signals therefore does not matter.
  if (gtk_toggle_button_get_active(button)) Working().SetValueI("ScanPriority", priority);
}

}  // namespace

extern "C" {

int on_engine_path_entry_changed(GtkEditable* entry, gpointer) {
  StoreText("EnginePath", entry);
  return 0;
}

int on_update_path_entry_changed(GtkEditable* entry, gpointer) {
  StoreText("UpdatePath", entry);
  return 0;
}

int on_temp_path_entry_changed(GtkEditable* entry, gpointer) {
  StoreText("TempPath", entry);
  return 0;
}

int on_updater_log_file_entry_changed(GtkEditable* entry, gpointer) {
  StoreText("UD_LogFileName", entry);
  return 0;
}

int on_file_name_entry_changed(GtkEditable* entry, gpointer) {
  // While the log goes to the system log the entry only shows a name.
  if (file_name_radiobutton &&
      gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(file_name_radiobutton))) {
    StoreText("LogFileName", entry);
  }
  return 0;
}

// The three scan mode handlers don't look at the button's state, so they also run for the button
// going off. They rely on GTK signalling that one first: going from by type to all stores "ByType"
// and enables the list, then stores "All" and disables it.
int on_all_sm_radiobutton_toggled(GtkToggleButton*, gpointer) {
  ScanFilesChosen("All", false);
  return 0;
}

int on_by_type_sm_radiobutton_toggled(GtkToggleButton*, gpointer) {
  ScanFilesChosen("ByType", true);
  return 0;
}

int on_by_format_sm_radiobutton_toggled(GtkToggleButton*, gpointer) {
  ScanFilesChosen("ByFormat", false);
  return 0;
}

int on_follow_links_checkbutton_toggled(GtkToggleButton* button, gpointer) {
  StoreActive("FollowLinks", button);
  return 0;
}

int on_check_archives_checkbutton_toggled(GtkToggleButton* button, gpointer) {
  StoreActive("CheckArchives", button);
  return 0;
}

int on_check_email_files_checkbutton_toggled(GtkToggleButton* button, gpointer) {
  StoreActive("CheckEMailFiles", button);
  return 0;
}

int on_file_name_radiobutton_toggled(GtkToggleButton*, gpointer) {
  // The name in the entry becomes the destination again, as LogFileName held "syslog" until now.
  // The handler runs as well when this button goes off, and the system log handler that follows
  // puts "syslog" back.
  if (file_name_entry) StoreText("LogFileName", GTK_EDITABLE(file_name_entry));
  LogDestinationChosen(false);
  return 0;
}

int on_sys_log_radiobutton_toggled(GtkToggleButton*, gpointer) {
  // Destination and file name share one key: the exact word "syslog" means the system log, and
  // FillLogging tests for it when it shows the page.
  Working().SetValueS("LogFileName", "syslog");
  LogDestinationChosen(true);
  return 0;
}

int on_limit_log_checkbutton_toggled(GtkToggleButton* button, gpointer) {
  StoreActive("LimitLog", button);
  return 0;
}

int on_enable_delete_archive_checkbutton_toggled(GtkToggleButton* button, gpointer) {
  StoreActive("EnableDeleteArchiveAction", button);
  return 0;
}

int on_heuristic_analysis_toggled(GtkToggleButton* button, gpointer) {
  StoreActive("HeuristicAnalysis", button);
  return 0;
}

int on_high_scan_priority_radio_button_toggled(GtkToggleButton* button, gpointer) {
  // The numbers 10, 0 and -10 in these three handlers are the ones FillOther compares with; a
  // value changed here alone would be stored but never shown.
  StorePriority(button, 10);
  return 0;
}

int on_normal_scan_priority_radiobutton_toggled(GtkToggleButton* button, gpointer) {
  StorePriority(button, 0);
  return 0;
}

int on_low_scan_priority_radiobutton_toggled(GtkToggleButton* button, gpointer) {
  StorePriority(button, -10);
  return 0;
}

int on_facility_optionmenu_changed(GtkComboBox* box, gpointer) {
  // The configuration holds the word, not the row, so the table turns the selected row into its
  // text; GetIndex_facility_optionmenu does the reverse when the page is filled.
  StoreWord("SyslogFacility", FacilityWord(gtk_combo_box_get_active(box)));
  return 0;
}

int on_priority_optionmenu_changed(GtkComboBox* box, gpointer) {
  StoreWord("SyslogPriority", PriorityWord(gtk_combo_box_get_active(box)));
  return 0;
}

int on_updater_log_level_optionmenu_changed(GtkComboBox* box, gpointer) {
  StoreWord("UD_LogLevel", UpdaterLogLevelWord(gtk_combo_box_get_active(box)));
  return 0;
}

int on_max_log_spinbutton_value_changed(GtkSpinButton* spin, gpointer) {
  StoreInt("MaxLogSize", spin);
  return 0;
}

int on_max_compression_ratio_spinbutton_value_changed(GtkSpinButton* spin, gpointer) {
  StoreInt("MaxCompressionRatio", spin);
  return 0;
}

int on_max_archive_level_spinbutton_value_changed(GtkSpinButton* spin, gpointer) {
  StoreInt("MaxArchiveLevel", spin);
  return 0;
}

int on_compression_check_threshold_spinbutton_value_changed(GtkSpinButton* spin, gpointer) {
  StoreInt("CompressionCheckThreshold", spin);
  return 0;
}

int on_max_file_size_extract_spinbutton_value_changed(GtkSpinButton* spin, gpointer) {
  StoreInt("MaxFileSizeToExtract", spin);
  return 0;
}

int on_updater_timeout_spinbutton_value_changed(GtkSpinButton* spin, gpointer) {
  StoreInt("UD_Timeout", spin);
  return 0;
}

}  // extern "C"

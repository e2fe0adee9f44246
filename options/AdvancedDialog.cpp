/*
 * Fills the advanced options dialog from a configuration and carries the edited settings back to
 * the main one. Opening it copies the main configuration into the working copy, binds the widgets
 * and then shows the values page by page. Setting a widget can fire its signal, and the handlers
 * write to that same working copy, so values are read into locals wherever a handler could change
 * them too early. Apply assigns the working copy to the main configuration, while the defaults
 * button shows a fresh configuration in the current page and lets the handlers store what changes.
 */
#include "options/AdvancedDialog.h"

#include <string>

#include "config/ConfHolder.h"
#include "config/Installation.h"
#include "options/OptionsDialog.h"
#include "widgets/Shell.h"
#include "widgets/WidgetTable.h"

extern "C" {
GtkWidget* engine_path_entry = nullptr;
GtkWidget* update_path_entry = nullptr;
GtkWidget* temp_path_entry = nullptr;
GtkWidget* all_sm_radiobutton = nullptr;
GtkWidget* by_type_sm_radiobutton = nullptr;
GtkWidget* by_format_sm_radiobutton = nullptr;
GtkWidget* follow_links_checkbutton = nullptr;
GtkWidget* check_archives_checkbutton = nullptr;
GtkWidget* check_email_files_checkbutton = nullptr;
GtkWidget* ExectionsList = nullptr;
GtkWidget* ExectionsButtons = nullptr;
GtkWidget* file_name_radiobutton = nullptr;
GtkWidget* sys_log_radiobutton = nullptr;
GtkWidget* file_name_entry = nullptr;
GtkWidget* facility_optionmenu = nullptr;
GtkWidget* priority_optionmenu = nullptr;
GtkWidget* limit_log_checkbutton = nullptr;
GtkWidget* max_log_spinbutton = nullptr;
GtkWidget* updater_log_level_optionmenu = nullptr;
GtkWidget* updater_log_file_entry = nullptr;
GtkWidget* enable_delete_archive_checkbutton = nullptr;
GtkWidget* max_compression_ratio_spinbutton = nullptr;
GtkWidget* max_archive_level_spinbutton = nullptr;
GtkWidget* compression_check_threshold_spinbutton = nullptr;
GtkWidget* max_file_size_extract_spinbutton = nullptr;
GtkWidget* high_scan_priority_radio_button = nullptr;
GtkWidget* normal_scan_priority_radiobutton = nullptr;
GtkWidget* low_scan_priority_radiobutton = nullptr;
GtkWidget* updater_timeout_spinbutton = nullptr;
GtkWidget* heuristic_analysis = nullptr;
GtkWidget* sys_log_panel = nullptr;
GtkWidget* log_file_name_panel = nullptr;
GtkWidget* hbox_limit_log_control = nullptr;
}

namespace {

// One advanced dialog at a time; cleared when it is destroyed.
GtkWidget* dialogWindow = nullptr;
// Doubles as the sign that there is a dialog to fill: Advanced_SetDefault returns at once while it
// is null.
GladeXML* advancedXml = nullptr;
// Bound through the same table as the shared widgets; tells the defaults button which page is in
// front.
GtkWidget* advancedNotebook = nullptr;

// Every widget the dialog's code touches, under its own name.
const WidgetName kWidgetNames[] = {
    {"engine_path_entry", &engine_path_entry},
    {"update_path_entry", &update_path_entry},
    {"temp_path_entry", &temp_path_entry},
    {"all_sm_radiobutton", &all_sm_radiobutton},
    {"by_type_sm_radiobutton", &by_type_sm_radiobutton},
    {"by_format_sm_radiobutton", &by_format_sm_radiobutton},
    {"follow_links_checkbutton", &follow_links_checkbutton},
    {"check_archives_checkbutton", &check_archives_checkbutton},
    {"check_email_files_checkbutton", &check_email_files_checkbutton},
    {"ExectionsList", &ExectionsList},
    {"ExectionsButtons", &ExectionsButtons},
    {"file_name_radiobutton", &file_name_radiobutton},
    {"sys_log_radiobutton", &sys_log_radiobutton},
    {"file_name_entry", &file_name_entry},
    {"facility_optionmenu", &facility_optionmenu},
    {"priority_optionmenu", &priority_optionmenu},
    {"limit_log_checkbutton", &limit_log_checkbutton},
    {"max_log_spinbutton", &max_log_spinbutton},
    {"updater_log_level_optionmenu", &updater_log_level_optionmenu},
    {"updater_log_file_entry", &updater_log_file_entry},
    {"enable_delete_archive_checkbutton", &enable_delete_archive_checkbutton},
    {"max_compression_ratio_spinbutton", &max_compression_ratio_spinbutton},
    {"max_archive_level_spinbutton", &max_archive_level_spinbutton},
    {"compression_check_threshold_spinbutton", &compression_check_threshold_spinbutton},
    {"max_file_size_extract_spinbutton", &max_file_size_extract_spinbutton},
    {"high_scan_priority_radio_button", &high_scan_priority_radio_button},
    {"normal_scan_priority_radiobutton", &normal_scan_priority_radiobutton},
    {"low_scan_priority_radiobutton", &low_scan_priority_radiobutton},
    {"updater_timeout_spinbutton", &updater_timeout_spinbutton},
    {"heuristic_analysis", &heuristic_analysis},
    {"sys_log_panel", &sys_log_panel},
    {"log_file_name_panel", &log_file_name_panel},
    {"hbox_limit_log_control", &hbox_limit_log_control},
    {"NoteBookAdvanced", &advancedNotebook},
};
constexpr WidgetTable kWidgets(kWidgetNames);
// LogFileName of a fresh configuration: what the file name entry offers
// while the log goes to the system log.
std::string defaultLogFileName;

// Runs on the dialog's "destroy" signal. Dropping the pointers here keeps later fills and list
// edits, which test them for null, from reaching widgets and stores that are gone.
void ForgetDialog(GtkWidget*, gpointer) {
  advancedXml = nullptr;
  kWidgets.Forget();
  ForgetAdvancedLists();
}

// A text that differs from the one shown emits "changed", so the entry's handler may write to the
// working copy before this returns.
void SetEntry(GtkWidget* entry, const std::string& text) {
  gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
}

// Emits "toggled" only when the state really changes. Switching off the active button of a radio
// group has no effect in GTK, as one of them must stay on; the group moves when another button is
// switched on.
void SetActive(GtkWidget* button, bool active) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), active);
}

bool IsActive(GtkWidget* button) {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button));
}

void SetSpin(GtkWidget* spin, int value) {
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), static_cast<gdouble>(value));
}

void FillPaths(ConfHolder& source) {
  SetEntry(engine_path_entry, source.GetValueS("EnginePath"));
  SetEntry(update_path_entry, source.GetValueS("UpdatePath"));
  SetEntry(temp_path_entry, source.GetValueS("TempPath"));
  VirusPathList_SetDefault(source);
}

void FillScannedFiles(ConfHolder& source) {
  // Read first: the radio handlers rewrite it while the group moves.
  const std::string scan = source.GetValueS("ScanFiles");
  // At most one comparison is true. Going from "All" to "ByFormat", the first two calls change
  // nothing and the third turns the format button on and the other off. A word that matches none
  // leaves the group as it stands.
  SetActive(all_sm_radiobutton, scan == "All");
  SetActive(by_type_sm_radiobutton, scan == "ByType");
  SetActive(by_format_sm_radiobutton, scan == "ByFormat");
  SetActive(follow_links_checkbutton, source.GetValueB("FollowLinks"));
  SetActive(check_archives_checkbutton, source.GetValueB("CheckArchives"));
  SetActive(check_email_files_checkbutton, source.GetValueB("CheckEMailFiles"));
  ExectionPathList_SetDefault(source);
}

void FillLogging(ConfHolder& source) {
  // Kept in a local because the entry and radio handlers below can rewrite LogFileName in the
  // working copy, which may be `source` itself.
  const std::string logFile = source.GetValueS("LogFileName");
  const bool syslog = logFile == "syslog";
  SetEntry(updater_log_file_entry, source.GetValueS("UD_LogFileName"));
  // The entry is filled before the radio group moves, since the file-name button's handler stores
  // whatever the entry holds at that moment.
  SetEntry(file_name_entry, logFile);
  // A word missing from the table gives -1, which clears the selection. The menu's handler then
  // finds no word for -1 and stores nothing, so the unknown value survives in the configuration.
  // The two menus below behave alike.
  gtk_combo_box_set_active(
      GTK_COMBO_BOX(facility_optionmenu),
      GetIndex_facility_optionmenu(source.GetValueS("SyslogFacility").c_str()));
  gtk_combo_box_set_active(
      GTK_COMBO_BOX(priority_optionmenu),
      GetIndex_priority_optionmenu(source.GetValueS("SyslogPriority").c_str()));
  SetActive(limit_log_checkbutton, source.GetValueB("LimitLog"));
  SetSpin(max_log_spinbutton, source.GetValueI("MaxLogSize"));
  gtk_combo_box_set_active(
      GTK_COMBO_BOX(updater_log_level_optionmenu),
      GetIndex_updater_log_level_optionmenu(source.GetValueS("UD_LogLevel").c_str()));
  if (syslog) {
    // The system log button goes on before the entry gets the default file name. From then on the
    // entry's handler sees the file-name button off and does not store that name over "syslog".
    SetActive(sys_log_radiobutton, true);
    SetEntry(file_name_entry, defaultLogFileName);
    // The file-name button's handler may have stored the entry on the way.
    source.SetValueS("LogFileName", "syslog");
  } else {
    // If the system log was chosen before, its handler stores "syslog" as it goes off; the
    // file-name button's handler follows and stores the entry's text, the real file name, again.
    SetActive(file_name_radiobutton, true);
    SetEntry(file_name_entry, logFile);
  }
  // Then what can be changed, from what the page shows now.
  gtk_widget_set_sensitive(syslog ? log_file_name_panel : sys_log_panel, FALSE);
  gtk_widget_set_sensitive(hbox_limit_log_control, IsActive(limit_log_checkbutton));
  // Taken from the radio button and not from `source`, so in a fill of all pages FillScannedFiles
  // has to come first. It also settles the list's state when the group did not move and no handler
  // ran.
  const bool byType = IsActive(by_type_sm_radiobutton);
  gtk_widget_set_sensitive(ExectionsList, byType);
  gtk_widget_set_sensitive(ExectionsButtons, byType);
}

void FillArchives(const ConfHolder& source) {
  SetActive(enable_delete_archive_checkbutton, source.GetValueB("EnableDeleteArchiveAction"));
  SetSpin(max_compression_ratio_spinbutton, source.GetValueI("MaxCompressionRatio"));
  SetSpin(max_archive_level_spinbutton, source.GetValueI("MaxArchiveLevel"));
  SetSpin(compression_check_threshold_spinbutton, source.GetValueI("CompressionCheckThreshold"));
  SetSpin(max_file_size_extract_spinbutton, source.GetValueI("MaxFileSizeToExtract"));
}

void FillOther(const ConfHolder& source) {
  // Read once, because the handler of a button that comes on writes ScanPriority, possibly into
  // `source`. The numbers have to match those the three handlers store: with 0 the normal button
  // comes on, with 5 none does and the stored 5 stays.
  const int priority = source.GetValueI("ScanPriority");
  // Another value switches none on: the group keeps what it shows.
  SetActive(high_scan_priority_radio_button, priority == 10);
  SetActive(normal_scan_priority_radiobutton, priority == 0);
  SetActive(low_scan_priority_radiobutton, priority == -10);
  SetSpin(updater_timeout_spinbutton, source.GetValueI("UD_Timeout"));
  SetActive(heuristic_analysis, source.GetValueB("HeuristicAnalysis"));
}

}  // namespace

GtkWidget* AdvancedDialogWindow() {
  return dialogWindow;
}

extern "C" int on_AdvancedOpt_activate(GtkWidget*, gpointer) {
  OpenOrPresent(&dialogWindow, TheInstallation().GladeFile("Advanced.glade").c_str(), "Advanced",
                AdvancedInit);
  return 0;
}

void AdvancedInit(const VtGladeInit& init) {
  GetTextInit();
  ConfHolder& working = getAdvancedConf();
  // A fresh configuration is put here just long enough to read its default log file name; the main
  // settings replace it two lines below.
  working = ConfHolder();
  defaultLogFileName = working.GetValueS("LogFileName");
  // A full copy, so edits stay out of the main configuration until one of the Apply buttons
  // assigns it back.
  working = getMainConf();
  // Has to be set before the fill at the end, which does nothing while it is null.
  advancedXml = init.xml;
  if (dialogWindow) g_signal_connect(dialogWindow, "destroy", G_CALLBACK(ForgetDialog), nullptr);
  // Every widget first: the handlers that run while the pages are filled
  // reach into this dialog through them.
  kWidgets.Bind(advancedXml);
  // The lists get their stores before the pages are filled, because the fills of the paths and
  // scanned files pages put rows into them, and without a store the rows are skipped.
  InitExectionList(advancedXml);
  InitVirusBaseList(advancedXml);
  // The source here is the working copy itself, so the handlers write into the very object being
  // shown.
  Advanced_SetDefault(working, advanced::PageAll);
}

// `source` is not const because the logging page may set LogFileName in it again. A page number
// outside the enum changes nothing.
int Advanced_SetDefault(ConfHolder& source, int page) {
  if (!advancedXml) return 0;
  switch (page) {
    // The order counts: FillLogging reads the by-type button that FillScannedFiles sets.
    case advanced::PageAll:
      FillPaths(source);
      FillScannedFiles(source);
      FillLogging(source);
      FillArchives(source);
      FillOther(source);
      break;
    case advanced::PagePaths:
      FillPaths(source);
      break;
    case advanced::PageScannedFiles:
      FillScannedFiles(source);
      break;
    case advanced::PageLogging:
      FillLogging(source);
      break;
    case advanced::PageArchives:
      FillArchives(source);
      break;
    case advanced::PageOther:
      FillOther(source);
      break;
    default:
      break;
  }
  return 0;
}

extern "C" {

int on_ApplyAdvancedSettingsButton_clicked(GtkWidget*, gpointer) {
  // The whole configuration is replaced, not just the changed keys, and before the pending "Save
  // as" is dealt with, so the applied values are already in place by then. The dialog stays open
  // with its working copy.
  getMainConf() = getAdvancedConf();
  WritePendingSaveAs();
  return 0;
}

int on_ApplyAdvanced_SetDefaulttingsButton_clicked(GtkWidget*, gpointer) {
  getMainConf() = getAdvancedConf();
  return 0;
}

int on_SetDefaultAdvanced_clicked(GtkWidget*, gpointer) {
  if (!advancedNotebook) return 0;
  ConfHolder defaults;
  // The notebook's page number is used directly as an AdvancedPage, so the tabs must keep the
  // order of that enum: the third tab is 2, PageLogging. A notebook without pages reports -1,
  // which is PageAll. The main configuration is untouched until Apply.
  Advanced_SetDefault(defaults, gtk_notebook_get_current_page(GTK_NOTEBOOK(advancedNotebook)));
  return 0;
}

}  // extern "C"

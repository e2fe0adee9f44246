/*
 * Runs the options dialog on a working copy of the settings. Opening fills the widgets from the
 * main configuration, the handlers write edits into the copy, and Apply assigns the copy back
 * whole. Opening binds the widget tables, builds the lists and then fills the pages, in that
 * order, because the fills use the bound widgets and the list pointers. Destroying the dialog
 * clears those shared pointers, and the list and page fills test theirs before doing anything.
 */
#include "options/OptionsDialog.h"

#include <dirent.h>
#include <glib/gi18n-lib.h>

#include <cstdlib>
#include <string>

#include "config/ConfHolder.h"
#include "config/Installation.h"
#include "config/PerUserBase.h"
#include "dialogs/Dialogs.h"
#include "options/CheckModeMarkup.h"
#include "options/OptionsPages.h"
#include "targets/FileList.h"
#include "widgets/Shell.h"
#include "widgets/Table.h"
#include "widgets/WidgetTable.h"

ConfHolder OptionsConf;
OwnedText SaveSetting;

extern "C" {
GtkWidget* ScannerPathEntry = nullptr;
GtkWidget* UpdaterPathEntry = nullptr;
GtkWidget* ProxyPassword = nullptr;
GtkWidget* ProxyLogin = nullptr;
GtkWidget* AutoSaveSettingsAtExit = nullptr;
GtkWidget* ClearStatisticsAtCheckButton = nullptr;
GtkWidget* engine_ver_label = nullptr;
GtkWidget* shell_ver_label = nullptr;
GtkWidget* last_update_time_label = nullptr;
GtkWidget* total_viruses_label = nullptr;
}

namespace {

// One options dialog at a time. These name the open one and are cleared
// when it is destroyed, so that nothing ever reaches into a closed dialog.
GtkWidget* dialogWindow = nullptr;
GladeXML* optionsXml = nullptr;
GtkWidget* optionsNotebook = nullptr;
GtkListStore* excludeStore = nullptr;  // the view holds the only reference
GtkWidget* loadBasesView = nullptr;

const WidgetName kDialogNames[] = {
    {"ScannerPathEntry", &ScannerPathEntry},
    {"UpdaterPathEntry", &UpdaterPathEntry},
    {"ProxyPassword", &ProxyPassword},
    {"ProxyLogin", &ProxyLogin},
    {"AutoSaveSettingsAtExit", &AutoSaveSettingsAtExit},
    {"ClearStatisticsAtCheckButton", &ClearStatisticsAtCheckButton},
    {"engine_ver_label", &engine_ver_label},
    {"shell_ver_label", &shell_ver_label},
    {"last_update_time_label", &last_update_time_label},
    {"total_viruses_label", &total_viruses_label},
    {"NoteBookOptions", &optionsNotebook},
};
constexpr WidgetTable kDialogWidgets(kDialogNames);

// Every widget table of the dialog and its pages.
const WidgetTable* const kTables[] = {&kDialogWidgets, &ActionPageWidgets(),
                                      &CheckModePageWidgets(), &ProgramWidgets()};

// Connected to the root window's "destroy" signal. The pointers reset by hand are the ones that no
// widget table lists; the notebook is in kDialogNames and goes with its table.
void ForgetDialog(GtkWidget*, gpointer) {
  optionsXml = nullptr;
  excludeStore = nullptr;
  loadBasesView = nullptr;
  for (const WidgetTable* table : kTables) table->Forget();
}

void SetEntry(GtkWidget* entry, const std::string& text) {
  gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
}

// Reads OptionsConf, so the copy must already hold the wanted settings. Setting a widget can run
// its handler, which writes the same key of the copy.
void FillGeneralPage() {
  SetEntry(ScannerPathEntry, OptionsConf.GetValueS("GUI_ScannerPath"));
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(AutoSaveSettingsAtExit),
                               OptionsConf.GetValueB("GUI_AutoSaveSettingsAtExit"));
  // The key speaks of exit while the widget speaks of the check; the toggle handler writes this
  // same key, so the two must change together.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(ClearStatisticsAtCheckButton),
                               OptionsConf.GetValueB("GUI_AutoClearStatisticAtExit"));
  ExludePathsList_SetDefault();
}

void FillProgramsPage() {
  Programs_SetDefault(optionsXml);
  SetEntry(UpdaterPathEntry, OptionsConf.GetValueS("GUI_UpdaterPath"));
  SetEntry(ProxyPassword, OptionsConf.GetValueS("UD_ProxyPassword"));
  SetEntry(ProxyLogin, OptionsConf.GetValueS("UD_ProxyLogin"));
}

void FillInformationPage() {
  FileListTable_SetDefault();
  gtk_label_set_text(GTK_LABEL(engine_ver_label), OptionsConf.GetValueS("EngineVersion").c_str());
  gtk_label_set_text(GTK_LABEL(shell_ver_label), OptionsConf.GetValueS("ShellVersion").c_str());
  gtk_label_set_text(GTK_LABEL(last_update_time_label),
                     OptionsConf.GetValueS("LastUpdate").c_str());
  gtk_label_set_text(GTK_LABEL(total_viruses_label),
                     std::to_string(OptionsConf.GetValueI("TotalVirusRecord")).c_str());
}

// The per-user folder that the scanner's bases are linked into. Without a
// HOME the per-user tree lives under /tmp, as the settings place it.
std::string LocalBasesDir() {
  // The name is appended without a separator, so the base is expected to end in a slash.
  return PerUserBase() + "local-bases";
}

}  // namespace

GtkWidget* OptionsDialogWindow() {
  return dialogWindow;
}

extern "C" int on_OptionButton_clicked(GtkWidget*, gpointer) {
  OpenOrPresent(&dialogWindow, TheInstallation().GladeFile("OptionsDialog.glade").c_str(),
                "OptionsDialog", OptionsDialogInit);
  return 0;
}

extern "C" int InitScannerOptionsDialog() {
  return on_OptionButton_clicked(nullptr, nullptr);
}

void OptionsDialogInit(const VtGladeInit& init) {
  optionsXml = init.xml;
  // Needs dialogWindow to be set before this function runs: with a null window no handler is
  // connected.
  if (dialogWindow) g_signal_connect(dialogWindow, "destroy", G_CALLBACK(ForgetDialog), nullptr);
  // Every widget first: the handlers that run while the pages are filled
  // reach into this dialog through them.
  for (const WidgetTable* table : kTables) table->Bind(optionsXml);
  // The lists come before the fill at the end, since their fill functions return at once while
  // their pointers are null. The excluded paths are filled twice: here from the copy as it was
  // last left, then from the main configuration.
  InitExludePathsList(optionsXml);
  InitLoadBasesTreeView(optionsXml);
  InitNoteBook(optionsXml);
  // Overwrites OptionsConf, so edits left unapplied in an earlier dialog do not come back.
  OptionsDialog_SetDefault(getMainConf(), options::PageAll);
}

void InitNoteBook(const GladeXML* xml) {
  optionsNotebook = Lookup(xml, "NoteBookOptions");
}

int OptionsDialog_SetDefault(const ConfHolder& source, int page) {
  // optionsXml doubles as the sign that a dialog is open. PageNothing returns here too, before the
  // copy is touched, unlike a page index without a case below.
  if (!optionsXml || page == options::PageNothing) return 0;
  // The catalogue has to be bound before the markups are looked up, and both come before the
  // fills, because the check-mode handlers show the markups.
  GetTextInit();
  TranslateCheckModeMarkups();
  // Replaced before the switch, because the fills take their values from OptionsConf and not from
  // `source`.
  OptionsConf = source;
  switch (page) {
    case options::PageAll:
      FillGeneralPage();
      Actions_SetDefault(optionsXml);
      Checking_SetDefault(optionsXml);
      FillProgramsPage();
      FillInformationPage();
      break;
    case options::PageGeneral:
      FillGeneralPage();
      break;
    case options::PageActions:
      Actions_SetDefault(optionsXml);
      break;
    case options::PageCheckMode:
      Checking_SetDefault(optionsXml);
      break;
    case options::PagePrograms:
      FillProgramsPage();
      break;
    case options::PageInformation:
      FillInformationPage();
      break;
    default:
      // A page with nothing to fill (support): only the copy is replaced.
      break;
  }
  return 0;
}

GtkListStore* options::NewPathList(Table& table) {
  GtkListStore* store = gtk_list_store_new(2, G_TYPE_BOOLEAN, G_TYPE_STRING);
  gtk_tree_view_set_model(GTK_TREE_VIEW(table.widget), GTK_TREE_MODEL(store));
  Table::Renderer text(Table::Renderer::RendererText, nullptr, set_func_text_vb, nullptr,
                       Table::Renderer::PackStart);
  Table::Column column(_("File"), 0);
  // Store column 1 holds the path. The boolean in column 0 is kept in the store but gets no view
  // column.
  column.Add(text, 1);
  table.AppendColumn(column);
  return store;
}

GtkWidget* InitExludePathsList(const GladeXML* xml) {
  Table table(xml, "ExcludePathList");
  excludeStore = options::NewPathList(table);
  ExludePathsList_SetDefault();
  // Gives up the reference that NewPathList returned. From here the store lives only as long as
  // the view holds it, which is why ForgetDialog must clear excludeStore.
  g_object_unref(excludeStore);
  return table.widget;
}

GtkTreeModel* ExludePathsList_SetDefault() {
  if (!excludeStore) return nullptr;
  const ConfHolder::StringList paths = OptionsConf.GetValueV("ExcludePaths");
  // This runs on each fill of the general page, so without clearing, two paths filled twice would
  // show as four rows.
  gtk_list_store_clear(excludeStore);
  for (const std::string& path : paths) InsertRow(excludeStore, 1, path.c_str(), -1);
  return GTK_TREE_MODEL(excludeStore);
}

// Sets up the column only. The view gets its store from FileListTable_SetDefault, which needs
// loadBasesView to be set here first.
GtkWidget* InitLoadBasesTreeView(const GladeXML* xml) {
  Table table(xml, "LoadBasesTreeView");
  loadBasesView = table.widget;
  Table::Renderer text(Table::Renderer::RendererText, nullptr, _set_func_text_vb, nullptr,
                       Table::Renderer::PackStart);
  Table::Column column(_("Virus databases"), 0);
  column.Add(text, 0);
  table.AppendColumn(column);
  return loadBasesView;
}

GtkTreeModel* FileListTable_SetDefault() {
  if (!loadBasesView) return nullptr;
  // A fresh store at each fill replaces the last one, which is released when the view drops its
  // reference, so no old rows have to be cleared.
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  gtk_tree_view_set_model(GTK_TREE_VIEW(loadBasesView), GTK_TREE_MODEL(store));
  g_object_unref(store);  // the view keeps the store alive
  // A folder that cannot be opened leaves the list empty and is not reported.
  if (DIR* dir = opendir(LocalBasesDir().c_str())) {
    while (const dirent* entry = readdir(dir)) {
      // Matches anywhere in the name and minds case: "main.vdb" and "vdb.old" are listed,
      // "main.VDB" is not. Rows are inserted in the order readdir returns, which is not sorted.
      if (std::string(entry->d_name).find("vdb") != std::string::npos) {
        InsertRow(store, 0, entry->d_name, -1);
      }
    }
    closedir(dir);
  }
  return GTK_TREE_MODEL(store);
}

extern "C" {

// Runs for typed text and for text set by SetEntry alike. The copy follows the entry at once, so
// Apply has nothing to collect from the widgets.
int on_ScannerPathEntry_changed(GtkEditable* entry, gpointer) {
  OptionsConf.SetValueS("GUI_ScannerPath", gtk_entry_get_text(GTK_ENTRY(entry)));
  return 0;
}

int on_UpdaterPathEntry_changed(GtkEditable* entry, gpointer) {
  OptionsConf.SetValueS("GUI_UpdaterPath", gtk_entry_get_text(GTK_ENTRY(entry)));
  return 0;
}

int on_ProxyLogin_changed(GtkEditable* entry, gpointer) {
  OptionsConf.SetValueS("UD_ProxyLogin", gtk_entry_get_text(GTK_ENTRY(entry)));
  return 0;
}

int on_ProxyPassword_changed(GtkEditable* entry, gpointer) {
  OptionsConf.SetValueS("UD_ProxyPassword", gtk_entry_get_text(GTK_ENTRY(entry)));
  return 0;
}

int on_AutoSaveSettingsAtExit_toggled(GtkToggleButton* button, gpointer) {
  OptionsConf.SetValueB("GUI_AutoSaveSettingsAtExit", gtk_toggle_button_get_active(button));
  return 0;
}

int on_ClearStatisticsAtCheckButton_toggled(GtkToggleButton* button, gpointer) {
  OptionsConf.SetValueB("GUI_AutoClearStatisticAtExit", gtk_toggle_button_get_active(button));
  return 0;
}

int on_AddExcludePathButton_clicked(GtkWidget*, gpointer) {
  if (!excludeStore) return 0;
  OwnedText name(OpenFile("/"));
  // Null means that no file was chosen; otherwise the name is owned here and freed on return.
  if (!name) return 0;
  // The visible row and the stored list are extended together, so that Apply carries what the view
  // shows.
  InsertRow(excludeStore, 1, name.get(), -1);
  OptionsConf.GetValueV("ExcludePaths").push_back(name.get());
  return 0;
}

int on_DeleteExcludePathButton_clicked(GtkTreeView* view, gpointer) {
  if (!excludeStore) return 0;
  // Receives the store and the path list together, because a removal concerns both.
  DeleteButton(excludeStore, view, OptionsConf.GetValueV("ExcludePaths"));
  return 0;
}

int on_ApplySettingsButton_clicked(GtkWidget*, gpointer) {
  // Must come before WritePendingSaveAs, which writes the main configuration and not OptionsConf.
  // In the other order the file would get the settings from before this Apply.
  getMainConf() = OptionsConf;
  WritePendingSaveAs();
  return 0;
}

int on_SetDefaultOptions_clicked(GtkWidget*, gpointer) {
  if (!optionsNotebook) return 0;
  const ConfHolder defaults;
  // The notebook's index is used directly as an OptionsPage: with the third page showing it is 2,
  // PageCheckMode. Reordering the pages therefore means changing the enum. The defaults reach only
  // the working copy until Apply.
  OptionsDialog_SetDefault(defaults, gtk_notebook_get_current_page(GTK_NOTEBOOK(optionsNotebook)));
  return 0;
}

}  // extern "C"

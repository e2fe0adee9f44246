/*
 * Lists the recorded runs, shows the findings of the one selected, and turns the window's buttons
 * into loading, exporting or deleting that run. A selection change leads to ShowSelected, which
 * reads the record from the store into Selected and SelectedId; the buttons and their handlers
 * work from these two. FillHistoryRuns rebuilds the list on opening, after a run was reported and
 * after a deletion, and selects the former run again. WireHistory has to be called for runs to
 * reach OnRecorded, which also does its work while the window is closed. The widget pointers and
 * the selection are shared state, set up by HistoryWindowInit and dropped by
 * on_HistoryWindow_destroy.
 */
#include "history/HistoryWindow.h"

#include <glade/glade.h>
#include <glib/gi18n-lib.h>

#include <memory>
#include <optional>
#include <vector>

#include "config/Installation.h"
#include "config/OwnedText.h"
#include "config/ProgramSettings.h"
#include "dialogs/Message.h"
#include "history/ExportDialog.h"
#include "history/LoadResults.h"
#include "history/RunRecorder.h"
#include "history/RunTexts.h"
#include "history/Store.h"
#include "scan/ScanRun.h"
#include "widgets/Shell.h"
#include "widgets/WidgetTable.h"

GtkWidget* HistoryWindow = nullptr;
GtkWidget* HistoryRunList = nullptr;
GtkWidget* HistoryFindings = nullptr;
GtkWidget* HistoryMessage = nullptr;
GtkWidget* HistoryKeepRuns = nullptr;
GtkWidget* HistoryLoadButton = nullptr;
GtkWidget* HistoryExportButton = nullptr;
GtkWidget* HistoryDeleteButton = nullptr;

namespace {

using history::RunRecord;

// The run selected, read whole when it was selected.
std::optional<RunRecord> Selected;
// Set even when the record could not be read and Selected is empty, so that an unreadable record
// can still be deleted.
std::string SelectedId;

// Takes over a string that GLib allocated and returns a copy; null becomes "".
std::string Owned(gchar* text) {
  const OwnedText owned(text);
  return owned ? owned.get() : std::string();
}

// File names may be any bytes while GTK shows UTF-8 only. The result is for display and may no
// longer name the file.
std::string ShownName(const std::string& name) {
  return Owned(g_filename_display_name(name.c_str()));
}

// The length is passed along, so the text is taken to its full size and not just to a first NUL
// byte; invalid bytes become replacement characters.
std::string ShownText(const std::string& text) {
  return Owned(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
}

// Targets "/a" and "/b" give "/a, /b"; a run without targets gives "".
std::string TargetsText(const std::vector<std::string>& targets) {
  std::string text;
  for (const std::string& target : targets) {
    if (!text.empty()) text += ", ";
    text += ShownName(target);
  }
  return text;
}

// The reason follows after a colon only when there is one, so a run without a reason shows just
// its ending.
std::string EndedText(const RunRecord& run) {
  std::string text = history::EndingText(run.ending);
  if (!run.reason.empty()) text += ": " + ShownText(run.reason);
  return text;
}

// Needs the window open and InitRunList done, since the model is taken from the view.
GtkListStore* RunStore() {
  return GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(HistoryRunList)));
}

GtkTreeStore* FindingStore() {
  return GTK_TREE_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(HistoryFindings)));
}

// A record that cannot be read gets a row too. Its id goes in first, for either kind of row,
// because selecting and deleting find the run by it.
void AppendRun(GtkListStore* store, const history::StoredRun& stored) {
  GtkTreeIter iter;
  gtk_list_store_append(store, &iter);
  gtk_list_store_set(store, &iter, HistoryRunId, stored.id.c_str(), -1);
  if (!stored.run) {
    // No start time is known here, so the id stands in the "Started" column and the error in the
    // "Ended" column; the columns between stay empty.
    const std::string why =
        Owned(g_strdup_printf(_("unreadable: %s"), ShownText(stored.error).c_str()));
    gtk_list_store_set(store, &iter, HistoryRunStarted, stored.id.c_str(), HistoryRunEnded,
                       why.c_str(), -1);
    return;
  }
  const RunRecord& run = *stored.run;
  // Every column of the model is a string, counts included. The store copies each text, so the
  // temporaries may end with this statement.
  gtk_list_store_set(
      store, &iter, HistoryRunStarted, history::ShownTime(run.start).c_str(), HistoryRunKind,
      history::KindText(run.kind), HistoryRunOrigin, history::OriginText(run.origin),
      HistoryRunTargets, TargetsText(run.targets).c_str(), HistoryRunDuration,
      history::DurationText(run.start, run.end).c_str(), HistoryRunChecked,
      std::to_string(run.checked).c_str(), HistoryRunDetections,
      std::to_string(run.detections).c_str(), HistoryRunNotChecked,
      std::to_string(run.notChecked).c_str(), HistoryRunEnded, EndedText(run).c_str(), -1);
}

// Adds each row before the rows nested in it, since these need its iterator as their parent. A
// null parent adds at the top level.
void AppendFindings(GtkTreeStore* store, GtkTreeIter* parent,
                    const std::vector<history::Finding>& rows) {
  for (const history::Finding& row : rows) {
    GtkTreeIter iter;
    gtk_tree_store_append(store, &iter, parent);
    gtk_tree_store_set(store, &iter, HistoryFindingName, ShownName(row.name).c_str(),
                       HistoryFindingStatus, ShownText(row.status).c_str(), -1);
    AppendFindings(store, &iter, row.nested);
  }
}

// The buttons as the selection and the scan runs allow.
void SetButtons() {
  // Export needs a record that was read, and loading needs one with at least one finding. Deleting
  // needs just an id.
  const bool run = Selected.has_value();
  gtk_widget_set_sensitive(HistoryExportButton, run);
  gtk_widget_set_sensitive(HistoryDeleteButton, !SelectedId.empty());
  gtk_widget_set_sensitive(HistoryLoadButton, run && !Selected->findings.empty());
}

// Shows the findings of the run selected now.
void ShowSelected() {
  // The old findings and record go first, so a failed read leaves an empty tree and no record that
  // the buttons could act on.
  gtk_tree_store_clear(FindingStore());
  Selected.reset();
  // Stored before the read, whose failure must not lose the id.
  SelectedId = SelectedHistoryRun();
  if (!SelectedId.empty()) {
    std::string error;
    Selected = history::UserHistory().Read(SelectedId, &error);
    if (Selected)
      AppendFindings(FindingStore(), nullptr, Selected->findings);
    else
      ShowHistoryMessage(error);
  }
  gtk_tree_view_expand_all(GTK_TREE_VIEW(HistoryFindings));
  SetButtons();
}

// GTK may emit "changed" when the selection is still the same; a run already shown is then not
// read from the history again. With no record held it is always tried anew.
void OnSelectionChanged(GtkTreeSelection*, gpointer) {
  if (SelectedHistoryRun() != SelectedId || !Selected) ShowSelected();
}

// The renderer takes its text from `column` of the model, which must therefore be a string column.
void AddTextColumn(GtkTreeView* view, const char* title, int column) {
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  GtkTreeViewColumn* col =
      gtk_tree_view_column_new_with_attributes(title, text, "text", column, nullptr);
  gtk_tree_view_column_set_resizable(col, TRUE);
  gtk_tree_view_append_column(view, col);
}

void InitRunList() {
  // The number of types must equal HistoryRunColumns: ten strings for ten columns. A new column in
  // the enum needs another type here.
  GtkListStore* store = gtk_list_store_new(
      HistoryRunColumns, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
      G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
  GtkTreeView* view = GTK_TREE_VIEW(HistoryRunList);
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
  // The view holds its own reference, so after this one is dropped the store lives just as long as
  // the view uses it.
  g_object_unref(store);
  AddTextColumn(view, _("Started"), HistoryRunStarted);
  AddTextColumn(view, _("Run"), HistoryRunKind);
  AddTextColumn(view, _("Started from"), HistoryRunOrigin);
  AddTextColumn(view, _("Targets"), HistoryRunTargets);
  AddTextColumn(view, _("Duration"), HistoryRunDuration);
  AddTextColumn(view, _("Checked"), HistoryRunChecked);
  AddTextColumn(view, _("Detections"), HistoryRunDetections);
  AddTextColumn(view, _("Not checked"), HistoryRunNotChecked);
  AddTextColumn(view, _("Ended"), HistoryRunEnded);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
  g_signal_connect(selection, "changed", G_CALLBACK(OnSelectionChanged), nullptr);
}

void InitFindings() {
  GtkTreeStore* store = gtk_tree_store_new(HistoryFindingColumns, G_TYPE_STRING, G_TYPE_STRING);
  GtkTreeView* view = GTK_TREE_VIEW(HistoryFindings);
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
  g_object_unref(store);
  AddTextColumn(view, _("File"), HistoryFindingName);
  AddTextColumn(view, _("Status"), HistoryFindingStatus);
  // The findings are for reading; actions apply to the whole run selected in the other list.
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(view), GTK_SELECTION_NONE);
}

// The window itself is not in the table, because OpenOrPresent gets its pointer directly.
constexpr WidgetName kHistoryNames[] = {
    {"HistoryRunList", &HistoryRunList},           {"HistoryFindings", &HistoryFindings},
    {"HistoryMessage", &HistoryMessage},           {"HistoryKeepRuns", &HistoryKeepRuns},
    {"HistoryLoadButton", &HistoryLoadButton},     {"HistoryExportButton", &HistoryExportButton},
    {"HistoryDeleteButton", &HistoryDeleteButton},
};
constexpr WidgetTable kHistoryWidgets(kHistoryNames);

// The widgets must be bound before anything else here uses them, and both models must exist before
// the fill. FillHistoryRuns does nothing while HistoryWindow is null, so the pointer has to be set
// by the time this runs.
void HistoryWindowInit(const VtGladeInit& loaded) {
  kHistoryWidgets.Bind(loaded.xml);
  Selected.reset();
  SelectedId.clear();
  InitRunList();
  InitFindings();
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(HistoryKeepRuns),
                            static_cast<double>(history::KeptRuns()));
  FillHistoryRuns();
}

// Each run recorded shows in the open window; a run that could not be
// recorded is said where the user looks.
void OnRecorded(const RunRecord& run, const std::string& id, const std::string& error) {
  // Only a scan from the window that really started becomes the source of the results. A cure run,
  // or a run of another origin, leaves the earlier source in place.
  if (run.kind == history::RunKind::Scan && run.origin == history::RunOrigin::Window &&
      run.ending != history::RunEnding::FailedToStart)
    history::SetResultsSource(run);
  // An empty id means that the run was not stored, and `error` then says why.
  if (id.empty()) {
    // Said after the run's own last line, which the status bar shows right
    // after the listeners: that line stays, the problem follows it.
    const RunSummary& summary = TheScanRun().Current();
    // A run that failed to start has its problem as its last line; for any other ending the line
    // is made from the summary.
    const std::string said =
        summary.ending == ::RunEnding::FailedToStart ? summary.problem : RunEndText(summary);
    const std::string text =
        said + " " +
        Owned(
            g_strdup_printf(_("The run could not be recorded in the history: %s"), error.c_str()));
    // The idle callback owns the heap copy of the text and frees it through the unique_ptr.
    // Returning FALSE removes the callback, so it runs once and frees once.
    g_idle_add(
        [](gpointer data) -> gboolean {
          std::unique_ptr<std::string> owned(static_cast<std::string*>(data));
          TheScanRun().ShowStatus(*owned);
          return FALSE;
        },
        new std::string(text));
  }
  if (HistoryWindow) FillHistoryRuns();
}

}  // namespace

void WireHistory() {
  history::RunRecorder& recorder = history::TheRunRecorder();
  recorder.SetOrigin(history::RunOrigin::Window);
  recorder.SetRecordedHook(OnRecorded);
  // Removing the recorder before adding it keeps a second call from registering it twice, which
  // would report each run twice.
  TheScanRun().RemoveListener(&recorder);
  TheScanRun().AddListener(&recorder);
}

GtkWidget* OpenHistoryWindow() {
  return OpenOrPresent(&HistoryWindow, TheInstallation().GladeFile("History.glade").c_str(),
                       "HistoryWindow", HistoryWindowInit);
}

// The selected id is read before the list is cleared, since clearing loses the selection.
void FillHistoryRuns() {
  if (!HistoryWindow) return;
  const std::string keep = SelectedHistoryRun();
  GtkListStore* store = RunStore();
  gtk_list_store_clear(store);
  for (const history::StoredRun& stored : history::UserHistory().List()) AppendRun(store, stored);
  // With nothing to select again, as after deleting the selected run, ShowSelected empties the
  // findings and updates the buttons. Otherwise SelectHistoryRun has seen to that.
  if (keep.empty() || !SelectHistoryRun(keep)) ShowSelected();
}

// Asks the list itself and not SelectedId, which may lag behind until ShowSelected has run.
// Without a window or a selected row the result is "".
std::string SelectedHistoryRun() {
  if (!HistoryRunList) return std::string();
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(HistoryRunList)),
                                       &model, &iter))
    return std::string();
  gchar* id = nullptr;
  // For a string column this returns a newly allocated copy, which Owned frees.
  gtk_tree_model_get(model, &iter, HistoryRunId, &id, -1);
  return Owned(id);
}

// Goes through the rows in order and stops at the first with this id. An id not in the list leaves
// the selection as it was.
bool SelectHistoryRun(const std::string& id) {
  if (!HistoryRunList) return false;
  GtkTreeModel* model = GTK_TREE_MODEL(RunStore());
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_get_iter_first(model, &iter); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gchar* raw = nullptr;
    gtk_tree_model_get(model, &iter, HistoryRunId, &raw, -1);
    if (Owned(raw) != id) continue;
    gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(HistoryRunList)),
                                   &iter);
    // Selecting shows the run, unless it was selected already.
    if (SelectedId != id || !Selected) ShowSelected();
    return true;
  }
  return false;
}

// Does nothing while the window is closed, so callers need not check. The text is set as plain
// text, so a "<" or "&" in an error is shown as it is.
void ShowHistoryMessage(const std::string& text) {
  if (HistoryMessage) gtk_label_set_text(GTK_LABEL(HistoryMessage), text.c_str());
}

extern "C" {

int on_HistoryItem_activate(GtkWidget*, gpointer) {
  OpenHistoryWindow();
  return 0;
}

int on_HistoryLoadButton_clicked(GtkWidget*, gpointer) {
  if (!Selected) return 0;
  // Both counts are of top-level findings; nested rows are not counted. With 3 loaded and 1 gone
  // the message is "3 findings loaded into the results. 1 file of the run is no longer there."
  history::LoadCount count;
  if (!history::LoadIntoResults(*Selected, &count)) {
    ShowHistoryMessage(_("The findings can be loaded once the scan has ended."));
    return 0;
  }
  std::string text =
      Owned(g_strdup_printf(ngettext("%u finding loaded into the results.",
                                     "%u findings loaded into the results.", count.loaded),
                            count.loaded));
  if (count.gone > 0)
    text += " " +
            Owned(g_strdup_printf(ngettext("%u file of the run is no longer there.",
                                           "%u files of the run are no longer there.", count.gone),
                                  count.gone));
  ShowHistoryMessage(text);
  return 0;
}

int on_HistoryExportButton_clicked(GtkWidget*, gpointer) {
  if (!Selected) return 0;
  const history::ExportOutcome outcome = history::ExportWithChooser(
      *Selected, GTK_WINDOW(HistoryWindow), history::ProposedExportName(*Selected, "run"), false);
  // After a cancelled chooser the earlier message stays.
  if (outcome.chosen) ShowHistoryMessage(outcome.message);
  return 0;
}

int on_HistoryDeleteButton_clicked(GtkWidget*, gpointer) {
  // The id is taken once, before the question, so the record removed is the one the question named
  // even if the selection changes meanwhile.
  const std::string id = SelectedHistoryRun();
  if (id.empty()) return 0;
  // An unreadable record has no start time and is named by its id.
  const std::string when = Selected ? history::ShownTime(Selected->start) : id;
  const std::string question =
      Owned(g_strdup_printf(_("Delete the record of the run of %s?"), when.c_str()));
  // HistoryWindow is tested again after the answer, because the window may have been closed while
  // the question was open.
  if (!Confirm(HistoryWindow, GTK_MESSAGE_QUESTION, _("Scan History"), question,
               _("Its findings can then no longer be shown or exported."), GTK_STOCK_DELETE,
               false) ||
      !HistoryWindow)
    return 0;
  std::string error;
  history::Store store = history::UserHistory();
  if (!store.Remove(id, &error)) {
    ShowHistoryMessage(error);
    return 0;
  }
  ShowHistoryMessage(_("The record of the run was deleted."));
  // The deleted run is no longer in the list, so this ends with nothing selected. ShowSelected
  // then writes no message, and the one set above stays.
  FillHistoryRuns();
  return 0;
}

int on_HistoryCloseButton_clicked(GtkWidget*, gpointer) {
  // The pointers and the selection are dropped in on_HistoryWindow_destroy, not here.
  if (HistoryWindow) gtk_widget_destroy(HistoryWindow);
  return 0;
}

int on_HistoryKeepRuns_value_changed(GtkSpinButton* spin, gpointer) {
  const int keep = gtk_spin_button_get_value_as_int(spin);
  ProgramSettings& settings = TheProgramSettings();
  // An unchanged value is not saved again, so setting the button to the stored number writes
  // nothing.
  if (settings.Get(ProgramKeys::kHistoryLimit) == keep) return 0;
  // Stores the new limit; no record is removed by this handler.
  settings.Set(ProgramKeys::kHistoryLimit, keep);
  std::string problem;
  if (!settings.Save(&problem)) ShowHistoryMessage(problem);
  return 0;
}

int on_HistoryWindow_destroy(GtkWidget*, gpointer) {
  // The null pointers tell the functions that may be called without a window, such as
  // FillHistoryRuns and ShowHistoryMessage, that there is nothing to update.
  HistoryWindow = nullptr;
  kHistoryWidgets.Forget();
  Selected.reset();
  SelectedId.clear();
  return 0;
}

}  // extern "C"

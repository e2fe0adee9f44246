/*
 * Follows the results model during a run and writes the run to the user's history when it ends.
 * RunStarted drops the earlier watch and takes a reference on the model; for a scan run the two
 * signal handlers then gather top-level nodes in touched_. RunEnded copies the matching rows
 * through RowsOfRun, ends the watch and hands the record to Record, which stores it and calls the
 * hook.
 */
#include "history/RunRecorder.h"

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <set>

#include "config/ConfHolder.h"
#include "config/ProgramSettings.h"
#include "history/RunFindings.h"
#include "results/ResultIndex.h"
#include "results/ResultTree.h"
#include "targets/RealPath.h"

namespace history {

Store UserHistory() {
  return Store(HistoryFolderIn(getMainConf().GetValueS("GUI_GUIBaseDir")));
}

std::size_t KeptRuns() {
  const int keep = TheProgramSettings().Get(ProgramKeys::kHistoryLimit);
  return keep < 1 ? 1 : static_cast<std::size_t>(keep);
}

RunRecorder::~RunRecorder() {
  Forget();
}

void RunRecorder::Forget() {
  if (!model_) return;
  // A cure run holds the model without handlers, so the ids may be 0. The handlers go before the
  // reference, because they carry a pointer to this recorder.
  if (insertedId_) g_signal_handler_disconnect(model_, insertedId_);
  if (changedId_) g_signal_handler_disconnect(model_, changedId_);
  insertedId_ = changedId_ = 0;
  g_object_unref(model_);
  model_ = nullptr;
  touched_.clear();
}

gpointer RunRecorder::TopLevelNode(GtkTreePath* path) const {
  if (gtk_tree_path_get_depth(path) < 1) return nullptr;
  // Only the first index matters: a row at 3:0:2 is credited to row 3.
  GtkTreePath* top = gtk_tree_path_new_from_indices(gtk_tree_path_get_indices(path)[0], -1);
  GtkTreeIter iter;
  const gboolean found = gtk_tree_model_get_iter(GTK_TREE_MODEL(model_), &iter, top);
  gtk_tree_path_free(top);
  return found ? iter.user_data : nullptr;
}

void RunRecorder::OnRowInserted(GtkTreeModel*, GtkTreePath* path, GtkTreeIter* iter,
                                gpointer self) {
  auto* recorder = static_cast<RunRecorder*>(self);
  // A row inside a container is added after its container's row.
  gpointer top =
      gtk_tree_path_get_depth(path) == 1 ? iter->user_data : recorder->TopLevelNode(path);
  if (top) recorder->touched_.insert(top);
}

void RunRecorder::OnRowChanged(GtkTreeModel*, GtkTreePath* path, GtkTreeIter* iter, gpointer self) {
  auto* recorder = static_cast<RunRecorder*>(self);
  // A row changes its tick (the user's) or its status (the report's).
  const guint64 sets = ResultModelStatusSets(recorder->model_);
  if (sets == recorder->statusSets_) return;
  recorder->statusSets_ = sets;
  gpointer top =
      gtk_tree_path_get_depth(path) == 1 ? iter->user_data : recorder->TopLevelNode(path);
  if (top) recorder->touched_.insert(top);
}

void RunRecorder::Watch(ResultModel* model) {
  model_ = VT_RESULT_MODEL(g_object_ref(model));
  // Read before connecting, so that statuses set before the run do not count as its own.
  statusSets_ = ResultModelStatusSets(model_);
  insertedId_ = g_signal_connect(model_, "row-inserted", G_CALLBACK(OnRowInserted), this);
  changedId_ = g_signal_connect(model_, "row-changed", G_CALLBACK(OnRowChanged), this);
}

void RunRecorder::RunStarted(const RunSummary& run) {
  Forget();
  watchedRun_ = run.number;
  if (!ResultStore) return;
  // A cure run is told by its targets; only a scan adds rows to note.
  if (run.cure)
    model_ = VT_RESULT_MODEL(g_object_ref(ResultStore));
  else
    Watch(ResultStore);
}

std::vector<Finding> RunRecorder::RowsOfRun(const RunSummary& run) const {
  std::vector<Finding> rows;
  // Without a model, or for a run other than the one last started, there is nothing to match and
  // the record gets no findings.
  if (!model_ || watchedRun_ != run.number) return rows;
  const std::set<std::string> cured(run.targets.begin(), run.targets.end());
  GtkTreeModel* tree = GTK_TREE_MODEL(model_);
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_get_iter_first(tree, &iter); valid;
       valid = gtk_tree_model_iter_next(tree, &iter)) {
    bool inRun = false;
    if (run.cure) {
      // A row with no key in the index is matched by the real path of its shown name instead.
      const std::string* key = TheResultIndex().KeyOf(iter);
      if (key) {
        inRun = cured.count(*key) != 0;
      } else {
        gchar* name = nullptr;
        gtk_tree_model_get(tree, &iter, ResultColumnName, &name, -1);
        inRun = name && cured.count(RealPath(name)) != 0;
        g_free(name);
      }
    } else {
      inRun = touched_.count(iter.user_data) != 0;
    }
    if (inRun) rows.push_back(FindingOf(tree, &iter));
  }
  return rows;
}

void RunRecorder::RunEnded(const RunSummary& run) {
  RunRecord record = RecordOf(run, origin_);
  // Must come before Forget, which drops the model and empties touched_.
  record.findings = RowsOfRun(run);
  Forget();
  Record(record);
}

void RunRecorder::Record(const RunRecord& run) {
  // Add sets the error only on failure, so the text of an earlier run must be cleared first.
  lastError_.clear();
  lastId_ = UserHistory().Add(run, KeptRuns(), &lastError_);
  if (recorded_) recorded_(run, lastId_, lastError_);
}

RunRecorder& TheRunRecorder() {
  static RunRecorder recorder;
  return recorder;
}

}  // namespace history

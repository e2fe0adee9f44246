// Every scan and cure run goes into the history: a listener of the scan
// run's owner that notes which rows of the results a run adds or changes
// and, at the run's end, writes the run with those rows as they stand
// then (after the run's own cures and deletes).
//
// A scan run's record holds the top-level rows it added and those of
// earlier runs whose status it set again (an object found anew), each with
// every row under it. A cure run adds no row: its record holds the rows of
// the objects it was given to cure.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <unordered_set>

#include "history/RunRecord.h"
#include "history/Store.h"
#include "results/ResultModel.h"
#include "scan/RunSummary.h"

namespace history {

// The history of the user in force (the per-user tree of the settings).
Store UserHistory();
// How many runs the user keeps (the program's settings), at least 1.
std::size_t KeptRuns();

class RunRecorder : public ScanRunListener {
 public:
  // Who is told of each run written (its record, its id) or not written
  // (an empty id and the reason).
  using Recorded =
      std::function<void(const RunRecord& run, const std::string& id, const std::string& error)>;

  RunRecorder() = default;
  ~RunRecorder() override;
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  // Who started the runs recorded from now on (the window unless told).
  void SetOrigin(RunOrigin origin) { origin_ = origin; }
  RunOrigin Origin() const { return origin_; }
  void SetRecordedHook(Recorded hook) { recorded_ = std::move(hook); }

  void RunStarted(const RunSummary& run) override;
  void RunEnded(const RunSummary& run) override;

  // Writes a record made elsewhere (a command that could not even start
  // its run) as a run of the history.
  void Record(const RunRecord& run);

  // The id of the last run written or attempted ("" when it could not be
  // written) and why not. The record itself is not kept: it holds every
  // finding of the run, which the results and the history file hold already.
  const std::string& LastId() const { return lastId_; }
  const std::string& LastError() const { return lastError_; }

  // Stops watching the results (between tests).
  void Forget();

 private:
  static void OnRowInserted(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter,
                            gpointer self);
  static void OnRowChanged(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter,
                           gpointer self);
  void Watch(ResultModel* model);
  std::vector<Finding> RowsOfRun(const RunSummary& run) const;
  gpointer TopLevelNode(GtkTreePath* path) const;

  RunOrigin origin_ = RunOrigin::Window;
  Recorded recorded_;
  ResultModel* model_ = nullptr;  // the results the current run writes, referenced
  gulong insertedId_ = 0;
  gulong changedId_ = 0;
  unsigned watchedRun_ = 0;  // the number of the run whose rows are noted
  // Top-level rows by their node: those the run added or set a status of
  // (also to the text it had: an object found again). A row removed during
  // the run may leave its node here; a row added later in its place is the
  // run's anyway.
  std::unordered_set<gpointer> touched_;
  guint64 statusSets_ = 0;  // the model's count of status sets last seen
  std::string lastId_;
  std::string lastError_;
};

// The program's one recorder.
RunRecorder& TheRunRecorder();

}  // namespace history

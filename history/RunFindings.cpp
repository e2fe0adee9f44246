/*
 * Turns an ended run into the plain values of the history. RecordOf copies the facts of a
 * RunSummary and leaves the findings empty. FindingsOf and FindingOf copy rows of the results tree
 * into nested Finding values that no longer depend on the model. TimestampOf supplies both times
 * of the record through Timestamp::At.
 */
#include "history/RunFindings.h"

#include <string>

#include "config/ConfHolder.h"
#include "config/OwnedText.h"
#include "results/ResultModel.h"

namespace history {

Timestamp TimestampOf(std::chrono::system_clock::time_point t) {
  const std::int64_t usec =
      std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  // Division truncates toward zero, so an instant before 1970 needs one second less: -1500000
  // gives -1 and then -2. The offset is looked up for that second.
  std::int64_t seconds = usec / 1000000;
  if (usec < 0 && usec % 1000000 != 0) --seconds;
  Timestamp stamp = Timestamp::At(seconds).value_or(Timestamp());
  // At works in whole seconds; this puts the microseconds back.
  stamp.usec = usec;
  return stamp;
}

RunRecord RecordOf(const RunSummary& run, RunOrigin origin) {
  RunRecord record;
  record.kind = run.cure ? RunKind::Cure : RunKind::Scan;
  record.origin = origin;
  record.start = TimestampOf(run.started);
  record.end = TimestampOf(run.ended);
  // ::RunEnding and history::RunEnding are separate types, so each value is mapped by name. An
  // ending left out here would be recorded as Finished, the field's default.
  switch (run.ending) {
    case ::RunEnding::Finished:
      record.ending = RunEnding::Finished;
      break;
    case ::RunEnding::Stopped:
      record.ending = RunEnding::Stopped;
      break;
    case ::RunEnding::FailedToStart:
      record.ending = RunEnding::FailedToStart;
      break;
  }
  record.reason = run.problem;
  record.targets.assign(run.targets.begin(), run.targets.end());
  record.checked = run.counts.checked;
  record.detections = run.counts.detections;
  record.notChecked = run.counts.notChecked;
  if (run.ending != ::RunEnding::FailedToStart) {
    const ConfHolder& conf = getMainConf();
    record.engineVersion = conf.GetValueS("EngineVersion");
    record.shellVersion = conf.GetValueS("ShellVersion");
    // The settings hold 0 until a scanner has said its count.
    const int records = conf.GetValueI("TotalVirusRecord");
    if (records != 0) record.virusRecords = std::to_string(records);
  }
  return record;
}

Finding FindingOf(GtkTreeModel* model, GtkTreeIter* row) {
  Finding finding;
  gchar* name = nullptr;
  gchar* status = nullptr;
  // gtk_tree_model_get hands out copies that the caller must free; a null text leaves its field
  // empty.
  gtk_tree_model_get(model, row, ResultColumnName, &name, ResultColumnStatus, &status, -1);
  const OwnedText ownedName(name);
  const OwnedText ownedStatus(status);
  if (name) finding.name = name;
  if (status) finding.status = status;
  GtkTreeIter child;
  for (gboolean valid = gtk_tree_model_iter_children(model, &child, row); valid;
       valid = gtk_tree_model_iter_next(model, &child))
    finding.nested.push_back(FindingOf(model, &child));
  return finding;
}

std::vector<Finding> FindingsOf(GtkTreeModel* model) {
  std::vector<Finding> findings;
  GtkTreeIter row;
  // A null model gives an empty list, since && stops before the first GTK call.
  for (gboolean valid = model && gtk_tree_model_get_iter_first(model, &row); valid;
       valid = gtk_tree_model_iter_next(model, &row))
    findings.push_back(FindingOf(model, &row));
  return findings;
}

}  // namespace history

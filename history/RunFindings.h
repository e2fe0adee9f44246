// A run in the history's terms: its facts as the scan run's owner tells
// them, and its findings as the results tree holds them.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <vector>

#include "history/RunRecord.h"
#include "scan/RunSummary.h"

namespace history {

// The instant `t` with the local offset from UTC it had.
Timestamp TimestampOf(std::chrono::system_clock::time_point t);

// The facts of `run` (no findings): kind, times, how it ended, targets,
// counts, and the scanner's versions as the settings in force hold them
// after the run's information lines (none for a run that never started).
RunRecord RecordOf(const RunSummary& run, RunOrigin origin);

// The row `row` of a (ticked, name, status) tree model with every row
// under it; names and statuses as the rows hold them.
Finding FindingOf(GtkTreeModel* model, GtkTreeIter* row);
// Every top-level row of `model`, in order.
std::vector<Finding> FindingsOf(GtkTreeModel* model);

}  // namespace history

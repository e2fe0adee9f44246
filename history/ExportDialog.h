// Exporting a run, or the results as they stand, through the save
// chooser: CSV for a name ending in ".csv", the text report for any other.
// Exporting only reads the run.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "history/Export.h"
#include "history/RunRecord.h"

namespace history {

// The format a file name asks for: CSV for a name ending in ".csv" (in
// any case), else the text report.
ExportFormat FormatForName(const std::string& name);

// The name the chooser proposes: "vantor-<what>-20240503-142205.csv" in
// the user's home folder, after the run's start.
std::string ProposedExportName(const RunRecord& run, const char* what);

struct ExportOutcome {
  bool chosen = false;  // false: the user cancelled
  bool written = false;
  std::string message;  // what to tell the user, when chosen
};

// Asks for a file name (starting at `proposed`), asks before replacing a
// file that is there, and writes `run` in the format the name asks for.
// `what` names the thing saved in the message ("The run", "The results").
ExportOutcome ExportWithChooser(const RunRecord& run, GtkWindow* parent,
                                const std::string& proposed, bool results);

// The results as a run: the facts of the run they came from (the window's
// last scan, or the run last loaded from the history) and their rows as
// they stand now.
RunRecord CurrentResults();
// The run the results came from from now on.
void SetResultsSource(const RunRecord& run);
// Forgets it (between tests).
void ForgetResultsSource();

}  // namespace history

extern "C" {
// File > Export results…
int on_ExportResultsItem_activate(GtkWidget* widget, gpointer data);
}

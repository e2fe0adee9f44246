#include "history/LoadResults.h"

#include <sys/stat.h>

#include "history/ExportDialog.h"
#include "results/ResultTree.h"
#include "scan/ScanControl.h"

namespace history {

namespace {

void AddNested(GtkTreeIter* parent, const std::vector<Finding>& rows) {
  for (const Finding& row : rows) {
    GtkTreeIter iter = GtkTreeIter();
    AddItem(ResultStore, &iter, parent, row.name, row.status, false);
    AddNested(&iter, row.nested);
  }
}

}  // namespace

bool LoadIntoResults(const RunRecord& run, LoadCount* count) {
  *count = LoadCount();
  if (ScannerPid != 0 || Cureing || !ResultStore) return false;
  for (const Finding& top : run.findings) {
    // The name as the scanner reported it: relative names are under the
    // working directory, which is the program's own.
    struct stat st;
    if (lstat(top.name.c_str(), &st) != 0) {
      ++count->gone;
      continue;
    }
    GtkTreeIter iter = GtkTreeIter();
    AddItem(ResultStore, &iter, nullptr, top.name, top.status, false);
    ++count->loaded;
    AddNested(&iter, top.nested);
  }
  if (count->loaded > 0) SetResultsSource(run);
  return true;
}

}  // namespace history

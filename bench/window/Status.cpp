// Status changes on a results tree of many rows, as cure and delete lines
// bring them: every call names a row that exists, rows in a scattered
// order, each call a real change.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Layout.h"
#include "bench/window/Loop.h"
#include "bench/window/Scenarios.h"
#include "results/ResultTree.h"

namespace benchwin {

namespace {

std::string StatusOfRow(int index) {
  GtkTreeIter iter;
  if (!gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(ResultStore), &iter, nullptr, index))
    return std::string();
  gchar* raw = nullptr;
  gtk_tree_model_get(GTK_TREE_MODEL(ResultStore), &iter, 2, &raw, -1);
  std::unique_ptr<gchar, decltype(&g_free)> status(raw, g_free);
  return raw ? raw : "";
}

}  // namespace

bool RunStatus(const Options& o, bench::Results& r) {
  if (o.rows <= 0 || o.calls <= 0 || static_cast<std::size_t>(o.rows) > bench::TreeLayout::kFiles) {
    std::fprintf(stderr, "vt-bench-window: status needs --rows and --calls\n");
    return false;
  }
  if (!WaitForWindow()) return false;
  const bench::TreeLayout tree(o.tree);
  std::vector<std::string> paths;
  for (int i = 0; i < o.rows; ++i)
    paths.push_back(tree.Path(static_cast<std::size_t>(i) * 7 % bench::TreeLayout::kFiles));
  // Filling the tree is timed too: it is what a report with many findings
  // costs the window before any status changes.
  const double filling = bench::Now();
  for (const std::string& path : paths) {
    GtkTreeIter iter;
    AddItem(ResultStore, &iter, nullptr, path, "infected with Vt.Bench.Sample1", false);
  }
  const double added = bench::Now();
  Drain();
  const double addedDrawn = bench::Now();
  Settle(0.3);
  if (TopLevelRows() != o.rows) {
    std::fprintf(stderr, "vt-bench-window: %d rows instead of %d\n", TopLevelRows(), o.rows);
    return false;
  }

  const std::string cured = "cured!";
  const double start = bench::Now();
  for (int c = 0; c < o.calls; ++c)
    ChangeResult(paths[static_cast<std::size_t>(c) * 7919 % paths.size()], cured);
  const double called = bench::Now();
  Drain();  // the redraws the changes asked for
  const double drawn = bench::Now();

  // Calls that changed nothing would be cheap.
  for (int c : {0, o.calls / 2, o.calls - 1}) {
    const int i = static_cast<int>(static_cast<std::size_t>(c) * 7919 % paths.size());
    if (StatusOfRow(i) != cured) {
      std::fprintf(stderr, "vt-bench-window: row %d was not changed\n", i);
      return false;
    }
  }
  r.Set("add_s", added - filling);
  r.Set("add_total_s", addedDrawn - filling);
  r.Set("calls_s", called - start);
  r.Set("total_s", drawn - start);
  return true;
}

}  // namespace benchwin

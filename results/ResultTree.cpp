/*
 * Builds the results view and keeps its rows in step with an index keyed by canonical path. A
 * top-level AddItem looks its object up in that index: a known object only gets a new status, an
 * unknown one gets a row that is then registered. TopLevelUpdated carries the outcome to the
 * nested calls that follow, so a container's members must come right after it. ChangeResult and
 * FindResult resolve paths to the same keys.
 */
#include "results/ResultTree.h"

#include <glib/gi18n-lib.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "config/OwnedText.h"
#include "results/ResultActions.h"
#include "results/ResultIndex.h"
#include "targets/RealPath.h"
#include "widgets/DisplayText.h"
#include "widgets/MeasuredText.h"
#include "widgets/Table.h"

// Borrowed: InitResultView gives up its own reference, so the pointer is good while the view holds
// the model.
ResultModel* ResultStore = nullptr;
std::set<ResultIter, ltResultIter> ResultList;

namespace {

GtkTreeView* ResultView = nullptr;

// Set when the last top-level AddItem found its object's row and only
// updated it: the nested rows offered next belong to that old row.
bool TopLevelUpdated = false;

// Takes a key already resolved by RealPath. Rows are reached through the iterators the index
// stored, which the model keeps valid while their rows exist; an unknown key changes nothing.
void ChangeResultByKey(const std::string& key, const std::string& status) {
  std::vector<GtkTreeIter>* rows = TheResultIndex().RowsOf(key);
  if (!rows) return;
  const std::string shown = DisplayText(status);
  for (GtkTreeIter& iter : *rows) ResultModelSetStatus(ResultStore, &iter, shown.c_str());
}

std::string ShownName(const std::string& path, bool basename) {
  if (!basename) return path;
  OwnedText base(g_path_get_basename(path.c_str()));
  return base.get();
}

// An iterator that no AddItem has filled (its container got no row, or the
// row has been removed since).
bool IsUnset(const GtkTreeIter* iter) {
  return iter->stamp == 0 && iter->user_data == nullptr;
}

}  // namespace

GtkTreeView* InitResultView(const GladeXML* xml) {
  Table table(xml, "ResultView");
  Table::Renderer toggle(Table::Renderer::RendererToggle, "active", toggle_data_func, nullptr,
                         Table::Renderer::PackStart);
  Table::Renderer icon(Table::Renderer::RendererPixbuf, "stock_id", set_func_stock_icon_vb,
                       "gtk-directory", Table::Renderer::PackStart);
  Table::Renderer text(Table::Renderer::RendererText, nullptr, set_func_text_vb, nullptr,
                       Table::Renderer::PackStart);
  Table::Column file(_("File"), 0);
  file.Add(toggle, 0);
  file.Add(icon, 1);
  file.Add(text, 1);
  table.AppendColumn(file);
  Table::Renderer status(MeasuredTextNew());
  status.attribute = "text";
  table.InsertColumn(_("Status"), status, 2);
  Connect(toggle, "toggled", fileTreeRowActive_toggle, table);

  ResultView = GTK_TREE_VIEW(table.widget);
  ResultModel* store = FillResultView(ResultView);
  g_object_unref(store);  // the view keeps the model
  return ResultView;
}

ResultModel* FillResultView(GtkTreeView* view) {
  // A new model starts with no rows, so nothing of an earlier one counts.
  TheResultIndex().Clearing();
  TopLevelUpdated = false;
  ResultModel* store = ResultModelNew();
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
  ResultStore = store;
  return store;
}

GtkTreeView* GetResultTreeView() {
  return ResultView;
}

int AddItem(ResultModel* store, GtkTreeIter* iter, GtkTreeIter* parent, const std::string& path,
            const std::string& status, bool basename) {
  if (Cureing) return 0;
  const std::string shown = ShownName(path, basename);
  SelectAllButtonSensentive(true);
  ClearListButtonSensentive(true);
  if (!parent) {
    // The key comes from the full path, so distinct files /a/x and /b/x get separate rows even
    // when both show as x.
    const std::string key = RealPath(path);
    if (TheResultIndex().Has(key)) {
      TopLevelUpdated = true;
      ChangeResultByKey(key, status);
      return 1;
    }
    TopLevelUpdated = false;
    ResultModelAppend(store, iter, nullptr, FALSE, shown.c_str(), DisplayText(status).c_str());
    struct stat st;
    // lstat looks at the name itself, so a dangling symbolic link still counts as found.
    const bool nameFound = lstat(path.c_str(), &st) == 0;
    // ChangeResultByKey applies indexed iterators to ResultStore, so an iterator of another model
    // is withheld; the key is registered either way.
    TheResultIndex().Added(key, store == ResultStore ? iter : nullptr, nameFound);
    return 1;
  }
  // Returns 1 though no row is added: a second report of a.zip updates its status above, and its
  // members end here.
  if (TopLevelUpdated || IsUnset(parent)) return 1;
  ResultModelAppend(store, iter, parent, FALSE, shown.c_str(), DisplayText(status).c_str());
  return 1;
}

void ChangeResult(const std::string& path, const std::string& status) {
  if (TheResultIndex().Empty()) return;  // no row to change: spare the resolution
  ChangeResultByKey(RealPath(path), status);
}

bool FindResult(const std::string& path) {
  return TheResultIndex().Has(RealPath(path));
}

void SetResultRowsRemovedHook(void (*hook)(GtkTreeIter* top)) {
  TheResultIndex().SetRowsRemovedHook(hook);
}

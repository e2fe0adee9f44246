#include "results/ResultTree.h"

#include <glib/gi18n-lib.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "results/ResultActions.h"
#include "results/ResultText.h"
#include "targets/RealPath.h"
#include "widgets/Table.h"

ResultModel* ResultStore = nullptr;
std::set<ResultIter, ltResultIter> ResultList;

namespace {

GtkTreeView* ResultView = nullptr;

// Set when the last top-level AddItem found its object's row and only
// updated it: the nested rows offered next belong to that old row.
bool TopLevelUpdated = false;

// Each top-level row's key, worked out once when the row is added, so that
// a status change costs one resolution of the reported path instead of one
// per row. The model's iterators stay valid while their row exists; the
// row is named by the iterator's node.
std::unordered_map<std::string, std::vector<GtkTreeIter>> RowsByKey;
std::unordered_map<gpointer, std::string> KeyOfRow;

void (*RowsRemovedHook)(GtkTreeIter* top) = nullptr;

void ForgetAllRows() {
  RowsByKey.clear();
  KeyOfRow.clear();
}

void IndexRow(const std::string& key, const GtkTreeIter& iter) {
  RowsByKey[key].push_back(iter);
  KeyOfRow[iter.user_data] = key;
}

void ChangeResultByKey(const std::string& key, const std::string& status) {
  auto rows = RowsByKey.find(key);
  if (rows == RowsByKey.end()) return;
  const std::string shown = DisplayText(status);
  for (GtkTreeIter& iter : rows->second) ResultModelSetStatus(ResultStore, &iter, shown.c_str());
}

std::string ShownName(const std::string& path, bool basename) {
  if (!basename) return path;
  std::unique_ptr<gchar, decltype(&g_free)> base(g_path_get_basename(path.c_str()), g_free);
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
  Table::Renderer status(Table::Renderer::RendererText, "text", Table::Renderer::PackStart);
  table.InsertColumn(_("Status"), status, 2);
  Connect(toggle, "toggled", fileTreeRowActive_toggle, table);

  ResultView = GTK_TREE_VIEW(table.widget);
  ResultModel* store = FillResultView(ResultView);
  g_object_unref(store);  // the view keeps the model
  return ResultView;
}

ResultModel* FillResultView(GtkTreeView* view) {
  // A new model starts with no rows, so nothing of an earlier one counts.
  ResultRowsRemoving(nullptr);
  ResultListClear();
  TopLevelUpdated = false;
  SelectionNumber = 0;
  SelectedNumber = 0;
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
    const std::string key = RealPath(path);
    if (ResultList.count(key)) {
      TopLevelUpdated = true;
      ChangeResultByKey(key, status);
      return 1;
    }
    TopLevelUpdated = false;
    SelectionNumberInc();
    ResultModelAppend(store, iter, nullptr, FALSE, shown.c_str(), DisplayText(status).c_str());
    ResultList.insert(ResultIter(key));
    if (store == ResultStore) IndexRow(key, *iter);
    return 1;
  }
  if (TopLevelUpdated || IsUnset(parent)) return 1;
  ResultModelAppend(store, iter, parent, FALSE, shown.c_str(), DisplayText(status).c_str());
  return 1;
}

void ChangeResult(const std::string& path, const std::string& status) {
  if (RowsByKey.empty()) return;  // no row to change: spare the resolution
  ChangeResultByKey(RealPath(path), status);
}

bool FindResult(const std::string& path) {
  return ResultList.count(ResultIter(RealPath(path)));
}

int ResultListPush(const std::string& path) {
  return ResultList.insert(ResultIter(RealPath(path))).second ? 1 : 0;
}

void ResultListDelete(const std::string& path) {
  ResultList.erase(ResultIter(RealPath(path)));
}

void ResultListClear() {
  ResultList.clear();
}

void ResultRowsRemoving(GtkTreeIter* top) {
  if (!top) {
    ForgetAllRows();
  } else {
    auto key = KeyOfRow.find(top->user_data);
    if (key != KeyOfRow.end()) {
      auto rows = RowsByKey.find(key->second);
      if (rows != RowsByKey.end()) {
        auto& list = rows->second;
        for (auto it = list.begin(); it != list.end(); ++it) {
          if (it->user_data == top->user_data) {
            list.erase(it);
            break;
          }
        }
        if (list.empty()) RowsByKey.erase(rows);
      }
      KeyOfRow.erase(key);
    }
  }
  if (RowsRemovedHook) RowsRemovedHook(top);
}

void SetResultRowsRemovedHook(void (*hook)(GtkTreeIter* top)) {
  RowsRemovedHook = hook;
}

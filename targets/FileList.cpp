#include "targets/FileList.h"

#include <glib/gi18n-lib.h>

#include <memory>

#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "dialogs/Dialogs.h"
#include "widgets/Table.h"

GtkWidget* FileList = nullptr;
GtkListStore* FileListStore = nullptr;

namespace {

enum { kTicked = 0, kPath = 1 };

// Default entries come from the working directory's own listing; the
// program runs in that directory, so the bare name denotes the same place.
constexpr std::string::size_type kWorkDirLength = sizeof paths::WorkDir - 1;

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using OwnedText = std::unique_ptr<gchar, GFreeDeleter>;

void AppendTicked(GtkListStore* store, const char* path) {
  InsertRow(store, kTicked, TRUE, kPath, path, -1);
}

}  // namespace

GtkTreeView* initFileListTable(const GladeXML* xml) {
  Table table(xml, "FileList");
  Table::Renderer toggle(Table::Renderer::RendererToggle, "active", Table::Renderer::PackStart);
  Table::Renderer icon(Table::Renderer::RendererPixbuf, "stock_id", set_func_stock_icon_vb,
                       "gtk-directory", Table::Renderer::PackStart);
  Table::Renderer text(Table::Renderer::RendererText, nullptr, set_func_text_vb, nullptr,
                       Table::Renderer::PackStart);
  Table::Column column(_("File"), 0);
  column.Add(toggle, kTicked);
  column.Add(icon, kPath);
  column.Add(text, kPath);
  table.AppendColumn(column);
  Connect(toggle, "toggled", fileListRowActive_toggle, table);

  FileList = table.widget;
  GtkTreeView* view = GTK_TREE_VIEW(FileList);
  // The view keeps the store alive from here on.
  g_object_unref(FileListTable_SetDefault(view));
  return view;
}

GtkListStore* FileListTable_SetDefault(GtkTreeView* view) {
  GtkListStore* store = gtk_list_store_new(2, G_TYPE_BOOLEAN, G_TYPE_STRING);
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
  FileListStore = store;
  ConfHolder::StringList defaults = getMainConf().GetValueV("GUI_DefaultPaths");
  for (std::string& entry : defaults) {
    if (entry.compare(0, kWorkDirLength, paths::WorkDir) == 0) entry.erase(0, kWorkDirLength);
    AppendTicked(store, entry.c_str());
  }
  return store;
}

void GtkTreeView2FileList(GtkTreeView* view, std::deque<std::string>& out) {
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    gboolean ticked = FALSE;
    gchar* raw = nullptr;
    gtk_tree_model_get(model, &iter, kTicked, &ticked, kPath, &raw, -1);
    OwnedText path(raw);
    if (ticked && path) out.push_back(path.get());
  }
}

GtkTreeView* GetFileView() {
  return GTK_TREE_VIEW(FileList);
}

int DeleteButton(GtkListStore* store, GtkTreeView* view, std::deque<std::string>& list) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return 0;
  gchar* raw = nullptr;
  gtk_tree_model_get(model, &iter, kPath, &raw, -1);
  OwnedText path(raw);
  if (path) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (*it == path.get()) {
        list.erase(it);
        break;
      }
    }
  }
  gtk_list_store_remove(store, &iter);
  return 0;
}

int on_AddButton_clicked(GtkWidget*, gpointer) {
  // The working directory without its final slash: the chooser opens on
  // the folder that holds it, with the working directory selected.
  const std::string start(paths::WorkDir, kWorkDirLength - 1);
  OwnedText chosen(OpenFile(start));
  if (!chosen) return -1;
  AppendTicked(FileListStore, chosen.get());
  return 0;
}

int on_DeleteButton_clicked(GtkTreeView* view, gpointer) {
  std::deque<std::string> scratch;
  return DeleteButton(FileListStore, view, scratch);
}

void fileListRowActive_toggle(GtkCellRendererToggle*, char* path, void* data) {
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(data));
  GtkTreeIter iter;
  if (!gtk_tree_model_get_iter_from_string(model, &iter, path)) return;
  gboolean ticked = FALSE;
  gtk_tree_model_get(model, &iter, kTicked, &ticked, -1);
  gtk_list_store_set(GTK_LIST_STORE(model), &iter, kTicked, !ticked, -1);
}

#include "targets/FileList.h"

#include <gio/gio.h>
#include <glib/gi18n-lib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "config/OwnedText.h"
#include "config/ProgramSettings.h"
#include "desktop/CommandLine.h"
#include "dialogs/Dialogs.h"
#include "widgets/Table.h"

GtkWidget* FileList = nullptr;
GtkListStore* FileListStore = nullptr;

namespace {

enum { kTicked = 0, kPath = 1 };

// Default entries come from the working directory's own listing; the
// program runs in that directory, so the bare name denotes the same place.
constexpr std::string::size_type kWorkDirLength = sizeof paths::WorkDir - 1;

using Strings = std::vector<std::string>;

void AppendTicked(GtkListStore* store, const char* path) {
  InsertRow(store, kTicked, TRUE, kPath, path, -1);
}

// The place a row names, in one spelling: a row may show a default
// relative to the working directory, or a path with a trailing slash.
std::string Key(const std::string& shown) {
  return desktop::FoldedPath(!shown.empty() && shown[0] == '/' ? shown : paths::WorkDir + shown);
}

std::string RowPath(GtkTreeModel* model, GtkTreeIter* iter) {
  gchar* raw = nullptr;
  gtk_tree_model_get(model, iter, kPath, &raw, -1);
  OwnedText path(raw);
  return path ? path.get() : "";
}

// Whether `list` names the place `key`, in any spelling.
bool Names(const Strings& list, const std::string& key) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& p) { return Key(p) == key; });
}

// Erases the first element that names the place `key`; false when there is
// none.
bool EraseOne(Strings& list, const std::string& key) {
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const std::string& p) { return Key(p) == key; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

std::function<void(const std::string&)>& MessageHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

void ShowMessage(const std::string& text) {
  if (MessageHook())
    MessageHook()(text);
  else
    g_printerr("VantorGUI_Unix: %s\n", text.c_str());
}

// What the user changed by hand, as the next start is to show it: the
// targets added (as added, in order), the default targets removed and the
// unticked targets, each as its row shows it (a default relative to the
// working directory), which is how the scan command reads them too. Lists,
// not sets: the defaults may name a place twice, and each row counts.
struct Remembered {
  Strings added;
  Strings removed;
  Strings unticked;
};

Remembered& Memory() {
  static Remembered memory;
  return memory;
}

// The places that this session's command lines added: they are not the
// user's own list, so neither they nor their ticks are remembered.
std::set<std::string>& SessionKeys() {
  static std::set<std::string> keys;
  return keys;
}

bool IsDefault(const std::string& key) {
  for (const std::string& entry : getMainConf().GetValueV("GUI_DefaultPaths")) {
    if (Key(entry) == key) return true;
  }
  return false;
}

void SaveMemory() {
  ProgramSettings& settings = TheProgramSettings();
  settings.Set(ProgramKeys::kAddedTargets, Memory().added);
  settings.Set(ProgramKeys::kRemovedTargets, Memory().removed);
  settings.Set(ProgramKeys::kUntickedTargets, Memory().unticked);
  std::string problem;
  if (!settings.Save(&problem)) ShowMessage(problem);
}

void RememberTick(const std::string& path, bool ticked) {
  const std::string key = Key(path);
  if (SessionKeys().count(key)) return;
  Strings& unticked = Memory().unticked;
  if (ticked) {
    unticked.erase(std::remove_if(unticked.begin(), unticked.end(),
                                  [&](const std::string& p) { return Key(p) == key; }),
                   unticked.end());
  } else if (!Names(unticked, key)) {
    unticked.push_back(path);
  }
}

void RememberAdded(const std::string& path) {
  const std::string key = Key(path);
  SessionKeys().erase(key);
  // A default that was removed comes back as the default it is.
  if (!(IsDefault(key) && EraseOne(Memory().removed, key))) Memory().added.push_back(path);
  RememberTick(path, true);
}

bool AnyRowNames(const std::string& key) {
  GtkTreeModel* model = GTK_TREE_MODEL(FileListStore);
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    if (Key(RowPath(model, &iter)) == key) return true;
  }
  return false;
}

// After the row of `path` has gone.
void RememberRemoved(const std::string& path) {
  const std::string key = Key(path);
  if (!EraseOne(Memory().added, key)) {
    if (SessionKeys().count(key)) {
      if (!AnyRowNames(key)) SessionKeys().erase(key);
      return;
    }
    if (IsDefault(key)) Memory().removed.push_back(path);
  }
  if (!AnyRowNames(key)) RememberTick(path, true);
}

// Brings back what earlier sessions changed in the default list. What no
// longer applies (a default that the options dropped since) is forgotten.
void RestoreMemory(GtkListStore* store) {
  const ProgramSettings& settings = TheProgramSettings();
  Remembered loaded{settings.Get(ProgramKeys::kAddedTargets),
                    settings.Get(ProgramKeys::kRemovedTargets),
                    settings.Get(ProgramKeys::kUntickedTargets)};
  Remembered& memory = Memory();
  memory = Remembered();
  memory.added = loaded.added;
  SessionKeys().clear();
  GtkTreeModel* model = GTK_TREE_MODEL(store);
  GtkTreeIter iter;
  gboolean more = gtk_tree_model_get_iter_first(model, &iter);
  while (more) {
    const std::string path = RowPath(model, &iter);
    if (EraseOne(loaded.removed, Key(path))) {
      memory.removed.push_back(path);
      more = gtk_list_store_remove(store, &iter);
    } else {
      more = gtk_tree_model_iter_next(model, &iter);
    }
  }
  for (const std::string& path : memory.added) AppendTicked(store, path.c_str());
  for (more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    const std::string path = RowPath(model, &iter);
    if (!Names(loaded.unticked, Key(path))) continue;
    gtk_list_store_set(store, &iter, kTicked, FALSE, -1);
    if (!Names(memory.unticked, Key(path))) memory.unticked.push_back(path);
  }
}

// Ticks the rows of `key`; false when no row names it.
bool TickRowsOf(const std::string& key) {
  GtkTreeModel* model = GTK_TREE_MODEL(FileListStore);
  GtkTreeIter iter;
  bool found = false;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    if (Key(RowPath(model, &iter)) != key) continue;
    gtk_list_store_set(FileListStore, &iter, kTicked, TRUE, -1);
    found = true;
  }
  return found;
}

// The local file that `uri` names; nothing for one on another computer
// or behind a protocol the scanner cannot read.
std::optional<std::string> LocalPath(const std::string& uri) {
  OwnedText scheme(g_uri_parse_scheme(uri.c_str()));
  if (!scheme) return std::nullopt;
  if (g_ascii_strcasecmp(scheme.get(), "file") == 0) {
    gchar* host = nullptr;
    OwnedText path(g_filename_from_uri(uri.c_str(), &host, nullptr));
    OwnedText host_name(host);
    // GIO would take "file://elsewhere/x" for this computer's /x.
    if (!path || (host && *host && std::strcmp(host, "localhost") != 0 &&
                  g_ascii_strcasecmp(host, g_get_host_name()) != 0))
      return std::nullopt;
    return std::string(path.get());
  }
  // A file of a mounted share may have a local path (GVfs's FUSE folder).
  GFile* file = g_file_new_for_uri(uri.c_str());
  OwnedText path(g_file_get_path(file));
  g_object_unref(file);
  if (!path) return std::nullopt;
  return std::string(path.get());
}

void OnTargetsDropped(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                      gpointer) {
  gchar** uris = gtk_selection_data_get_uris(data);
  Strings items;
  for (gchar** uri = uris; uri && *uri; ++uri) items.push_back(*uri);
  g_strfreev(uris);
  AddDroppedTargets(items);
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
  GtkListStore* store = FileListTable_SetDefault(view);
  RestoreMemory(store);
  g_object_unref(store);
  AcceptDroppedTargets(FileList);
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

void SetSessionTargets(const std::vector<std::string>& paths) {
  if (!FileListStore) return;
  std::set<std::string> wanted;
  for (const std::string& path : paths) wanted.insert(Key(path));
  std::set<std::string> found;
  GtkTreeModel* model = GTK_TREE_MODEL(FileListStore);
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    const std::string key = Key(RowPath(model, &iter));
    const bool ticked = wanted.count(key) != 0;
    if (ticked) found.insert(key);
    gtk_list_store_set(FileListStore, &iter, kTicked, ticked, -1);
  }
  for (const std::string& path : paths) {
    const std::string key = Key(path);
    if (!found.insert(key).second) continue;
    AppendTicked(FileListStore, path.c_str());
    SessionKeys().insert(key);
  }
}

DropOutcome AddDroppedTargets(const std::vector<std::string>& uris) {
  DropOutcome outcome;
  for (const std::string& uri : uris) {
    if (std::optional<std::string> path = LocalPath(uri))
      outcome.added.push_back(desktop::FoldedPath(*path));
    else
      outcome.refused.push_back(uri);
  }
  if (FileListStore) {
    for (const std::string& path : outcome.added) {
      const std::string key = Key(path);
      if (!TickRowsOf(key)) {
        AppendTicked(FileListStore, path.c_str());
        RememberAdded(path);
      } else if (SessionKeys().count(key)) {
        // Dropped by hand: from now on the user's own target.
        RememberAdded(path);
      } else {
        RememberTick(path, true);
      }
    }
    if (!outcome.added.empty()) SaveMemory();
  }
  if (!outcome.refused.empty()) {
    std::string list;
    for (const std::string& uri : outcome.refused) {
      // A URI is ASCII, but a careless source may send any bytes.
      OwnedText shown(g_utf8_make_valid(uri.c_str(), -1));
      list += (list.empty() ? "" : ", ") + std::string(shown.get());
    }
    OwnedText text(g_strdup_printf(
        _("Only files and folders on this computer can be scanned; not added: %s"), list.c_str()));
    ShowMessage(text.get());
  }
  return outcome;
}

void AcceptDroppedTargets(GtkWidget* widget) {
  static const GtkTargetEntry kUriList[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  // A move would have the source delete what was dropped: only copy and
  // link are offered.
  gtk_drag_dest_set(widget, GTK_DEST_DEFAULT_ALL, kUriList, G_N_ELEMENTS(kUriList),
                    static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK));
  g_signal_connect(widget, "drag-data-received", G_CALLBACK(OnTargetsDropped), nullptr);
}

void SetTargetsMessageHook(std::function<void(const std::string&)> show) {
  MessageHook() = std::move(show);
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
  RememberAdded(chosen.get());
  SaveMemory();
  return 0;
}

int on_DeleteButton_clicked(GtkTreeView* view, gpointer) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  std::optional<std::string> removed;
  if (gtk_tree_selection_get_selected(selection, &model, &iter)) removed = RowPath(model, &iter);
  std::deque<std::string> scratch;
  const int result = DeleteButton(FileListStore, view, scratch);
  if (removed) {
    RememberRemoved(*removed);
    SaveMemory();
  }
  return result;
}

void fileListRowActive_toggle(GtkCellRendererToggle*, char* path, void* data) {
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(data));
  GtkTreeIter iter;
  if (!gtk_tree_model_get_iter_from_string(model, &iter, path)) return;
  gboolean ticked = FALSE;
  gtk_tree_model_get(model, &iter, kTicked, &ticked, -1);
  gtk_list_store_set(GTK_LIST_STORE(model), &iter, kTicked, !ticked, -1);
  if (data != FileList) return;
  RememberTick(RowPath(model, &iter), !ticked);
  SaveMemory();
}

/*
 * Shows the store's entries as rows and restores or deletes the selected ones. Opening the window
 * binds the widget pointers, sets up the columns and then fills them; each fill rebuilds the rows
 * and the map behind Listed() together from the store. The buttons take ids from the selected
 * rows, pass them to the store and fill the window again. The widget pointers and the map are
 * shared by all these steps, and the destroy handler resets them.
 */
#include "quarantine/QuarantineWindow.h"

#include <glib/gi18n-lib.h>
#include <sys/stat.h>

#include <map>
#include <memory>

#include "config/Installation.h"
#include "config/OwnedText.h"
#include "config/ProgramSettings.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Message.h"
#include "quarantine/ProgressWindow.h"
#include "quarantine/UserStore.h"
#include "widgets/DisplayText.h"
#include "widgets/Shell.h"
#include "widgets/WidgetTable.h"

GtkWidget* QuarantineWindow = nullptr;
GtkWidget* QuarantineView = nullptr;
GtkWidget* QuarantineTotal = nullptr;
GtkWidget* QuarantineMessage = nullptr;
GtkWidget* QuarantineAsks = nullptr;
GtkWidget* QuarantineFolder = nullptr;
GtkWidget* QuarantineRestoreButton = nullptr;
GtkWidget* QuarantineDeleteButton = nullptr;

namespace quarantine {

namespace {

// QuarantineWindow is not in this table: OpenOrPresent() gets its address directly, and the
// destroy handler clears it.
constexpr WidgetName kQuarantineNames[] = {
    {"QuarantineView", &QuarantineView},
    {"QuarantineTotal", &QuarantineTotal},
    {"QuarantineMessage", &QuarantineMessage},
    {"QuarantineAsks", &QuarantineAsks},
    {"QuarantineFolder", &QuarantineFolder},
    {"QuarantineRestoreButton", &QuarantineRestoreButton},
    {"QuarantineDeleteButton", &QuarantineDeleteButton},
};
constexpr WidgetTable kQuarantineWidgets(kQuarantineNames);

// The listed entries by id: the window shows their paths for display,
// the store gets the original bytes.
std::map<std::string, Entry>& Listed() {
  static std::map<std::string, Entry> listed;
  return listed;
}

// Null while there is no view, which Fill() takes as nothing to do.
GtkListStore* Model() {
  return QuarantineView ? GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(QuarantineView)))
                        : nullptr;
}

std::string DateText(std::int64_t seconds) {
  std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> date(
      g_date_time_new_from_unix_local(seconds), g_date_time_unref);
  // GLib gives no date for seconds outside its range; the cell is then left empty. The unique_ptr
  // does not call its deleter on null.
  if (!date) return std::string();
  OwnedText text(g_date_time_format(date.get(), "%Y-%m-%d %H:%M:%S"));
  return text ? text.get() : "";
}

std::string SizeText(std::uint64_t bytes) {
  OwnedText text(g_format_size(bytes));
  return text.get();
}

void ShowMessage(const std::string& text) {
  if (QuarantineMessage)
    gtk_label_set_text(GTK_LABEL(QuarantineMessage), DisplayText(text).c_str());
}

// `widthChars` > 0: a column of texts that may be long, cut in the middle
// (a path keeps its folder's start and its file name) or at the end.
void AddColumn(GtkTreeView* view, const char* title, int shown, int sortBy, int widthChars,
               PangoEllipsizeMode cut) {
  // The column shown and the column sorted by may differ: as text, "1.5 MB" would sort before "900
  // kB", so sizes and dates sort by their numbers.
  GtkCellRenderer* cell = gtk_cell_renderer_text_new();
  if (widthChars > 0) g_object_set(cell, "ellipsize", cut, "width-chars", widthChars, nullptr);
  GtkTreeViewColumn* column =
      gtk_tree_view_column_new_with_attributes(title, cell, "text", shown, nullptr);
  gtk_tree_view_column_set_sort_column_id(column, sortBy);
  gtk_tree_view_column_set_resizable(column, TRUE);
  // Only the columns with long texts share the spare width; dates and sizes keep what they need.
  gtk_tree_view_column_set_expand(column, widthChars > 0);
  gtk_tree_view_append_column(view, column);
}

// Returns copies of the ids, not row references, since a later Fill() clears the rows.
std::vector<std::string> SelectedIds() {
  std::vector<std::string> ids;
  if (!QuarantineView) return ids;
  GtkTreeModel* model = nullptr;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(QuarantineView));
  GList* rows = gtk_tree_selection_get_selected_rows(selection, &model);
  for (GList* l = rows; l; l = l->next) {
    GtkTreeIter iter;
    if (!gtk_tree_model_get_iter(model, &iter, static_cast<GtkTreePath*>(l->data))) continue;
    gchar* id = nullptr;
    gtk_tree_model_get(model, &iter, kColumnId, &id, -1);
    // gtk_tree_model_get() hands out a newly allocated string, which `owned` frees at the end of
    // each round.
    OwnedText owned(id);
    if (id) ids.push_back(id);
  }
  // Both the list and the paths in it belong to the caller.
  g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  return ids;
}

void SelectionChanged(GtkTreeSelection* selection, gpointer) {
  const bool any = gtk_tree_selection_count_selected_rows(selection) > 0;
  gtk_widget_set_sensitive(QuarantineRestoreButton, any);
  gtk_widget_set_sensitive(QuarantineDeleteButton, any);
}

void InitView() {
  // The types must stand in the order of the kColumn constants, because Fill() and AddColumn()
  // address the columns by those numbers.
  GtkListStore* model =
      gtk_list_store_new(kColumnCount, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                         G_TYPE_INT64, G_TYPE_STRING, G_TYPE_UINT64);
  GtkTreeView* view = GTK_TREE_VIEW(QuarantineView);
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(model));
  g_object_unref(model);  // the view keeps it
  AddColumn(view, _("Original place"), kColumnPath, kColumnPath, 40, PANGO_ELLIPSIZE_MIDDLE);
  AddColumn(view, _("Detection"), kColumnDetection, kColumnDetection, 24, PANGO_ELLIPSIZE_END);
  AddColumn(view, _("Quarantined"), kColumnDate, kColumnQuarantined, 0, PANGO_ELLIPSIZE_NONE);
  AddColumn(view, _("Size"), kColumnSize, kColumnBytes, 0, PANGO_ELLIPSIZE_NONE);
  gtk_tree_view_set_search_column(view, kColumnPath);
  // The newest first, as the user just put them there.
  gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(model), kColumnQuarantined,
                                       GTK_SORT_DESCENDING);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_MULTIPLE);
  g_signal_connect(selection, "changed", G_CALLBACK(SelectionChanged), nullptr);
}

void Fill() {
  GtkListStore* model = Model();
  if (!model) return;
  // Rows and map are emptied together and before the store is opened, so that a store that cannot
  // be opened leaves no stale entries to act on.
  gtk_list_store_clear(model);
  Listed().clear();
  OwnedText folder(g_filename_display_name(UserFolder().c_str()));
  OwnedText where(g_strdup_printf(_("Folder: %s"), folder.get()));
  gtk_label_set_text(GTK_LABEL(QuarantineFolder), where.get());
  // A change made here may run on_QuarantineAsks_toggled(), which finds the setting equal to the
  // button and saves nothing.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(QuarantineAsks),
                               TheProgramSettings().Get(ProgramKeys::kDeleteAsks));

  std::string problem;
  Store* store = UserStore(&problem);
  if (!store) {
    gtk_label_set_text(GTK_LABEL(QuarantineTotal), "");
    ShowMessage(problem);
    return;
  }
  std::uint64_t total = 0;
  for (const Entry& entry : store->List()) {
    GtkTreeIter iter;
    gtk_list_store_append(model, &iter);
    // The list store copies the strings, so the temporaries need to last only for this call. The
    // casts matter because variadic arguments must have exactly the width of their column's type.
    gtk_list_store_set(
        model, &iter, kColumnId, entry.id.c_str(), kColumnPath, DisplayFileName(entry.path).c_str(),
        kColumnDetection, DisplayText(entry.detection).c_str(), kColumnDate,
        DateText(entry.quarantined).c_str(), kColumnQuarantined,
        static_cast<gint64>(entry.quarantined), kColumnSize, SizeText(entry.size).c_str(),
        kColumnBytes, static_cast<guint64>(entry.size), -1);
    total += entry.size;
    Listed()[entry.id] = entry;
  }
  const unsigned count = static_cast<unsigned>(Listed().size());
  OwnedText summary(
      count == 0 ? g_strdup(_("The quarantine is empty."))
                 : g_strdup_printf(ngettext("%u file, %s in all", "%u files, %s in all", count),
                                   count, SizeText(total).c_str()));
  gtk_label_set_text(GTK_LABEL(QuarantineTotal), summary.get());
}

// The file's place may be taken or gone: asks whether to pick another
// name, and which. Empty: the user would rather not.
std::string AnotherName(const std::string& why, const std::string& suggestion) {
  // An empty result comes from either step: declining the question or leaving the file chooser
  // without a name.
  if (!Confirm(QuarantineWindow, GTK_MESSAGE_QUESTION, _("Restore"),
               _("The file cannot go back to its place."), why, _("Restore _as…"), true))
    return std::string();
  OwnedText chosen(SaveFile(suggestion));
  return chosen ? chosen.get() : "";
}

// Where a file whose folder is gone may go instead: beside the user.
std::string Homeless(const std::string& path) {
  // FreeNameBeside() always adds its mark, so "/srv/old/report.pdf" is suggested as "report
  // (restored).pdf" in the home folder, even when "report.pdf" is free there.
  OwnedText base(g_path_get_basename(path.c_str()));
  return FreeNameBeside(std::string(g_get_home_dir()) + "/" + base.get());
}

// Restores one entry, asking for another name as long as its place is
// taken; false when the user cancelled, so that the rest is not tried.
bool RestoreOne(Store* store, const Entry& entry, unsigned index, unsigned count) {
  // Empty stands for the original place, both for the store and for the texts below. It is set
  // only after the user has picked another name.
  std::string target;
  for (;;) {
    Result result;
    bool cancelled = false;
    {
      // The inner block destroys the progress window before any question or notice appears; its
      // grab would otherwise keep input from them. For the same reason the Cancel flag is copied
      // out first.
      ProgressWindow progress(QuarantineWindow, _("Restoring from the quarantine"));
      progress.Begin(DisplayFileName(target.empty() ? entry.path : target), index, count);
      result = store->Restore(entry.id, target, progress.Callback());
      cancelled = progress.Cancelled();
    }
    const std::string place = target.empty() ? entry.path : target;
    switch (result.outcome) {
      case Outcome::kOk: {
        OwnedText done(
            g_strdup_printf(_("\"%s\" is back in its place."), DisplayFileName(place).c_str()));
        ShowMessage(done.get());
        // Cancel may come too late to stop this file. It is restored then, but the files after it
        // are not tried.
        return !cancelled;
      }
      case Outcome::kCancelled:
        ShowMessage(result.message);
        return false;
      case Outcome::kExists:
      case Outcome::kNoFolder: {
        // A taken name gets a free one in the same folder; a missing folder cannot hold any name,
        // so the home folder is suggested.
        const std::string suggestion =
            result.outcome == Outcome::kExists ? FreeNameBeside(place) : Homeless(place);
        target = AnotherName(result.message, suggestion);
        // Declining another name skips this file only, so the caller goes on with the next.
        if (target.empty()) return true;
        // Goes round the outer loop with the new target, which may turn out to be taken as well
        // and lead to another question.
        continue;
      }
      case Outcome::kMismatch:
        Notice(QuarantineWindow, GTK_MESSAGE_ERROR, _("The file is not restored."), result.message);
        return true;
      default:
        Notice(QuarantineWindow, GTK_MESSAGE_ERROR, _("The file is not restored."), result.message);
        // A busy store ends the whole run, as the next file would probably meet the same lock.
        // Other failures concern this entry, so the rest is still tried.
        return result.outcome != Outcome::kBusy;
    }
  }
}

// `ids` must not be empty. A single id must be in Listed(), since operator[] would add an empty
// entry for an unknown one.
bool ConfirmDelete(const std::vector<std::string>& ids) {
  OwnedText question(
      ids.size() == 1
          ? g_strdup_printf(_("Delete \"%s\" permanently?"),
                            DisplayFileName(Listed()[ids[0]].path).c_str())
          : g_strdup_printf(ngettext("Delete %u quarantined file permanently?",
                                     "Delete %u quarantined files permanently?", ids.size()),
                            static_cast<unsigned>(ids.size())));
  return Confirm(QuarantineWindow, GTK_MESSAGE_WARNING, _("Delete permanently"), question.get(),
                 _("This cannot be undone."), _("_Delete permanently"), false);
}

// Null when the store cannot be opened; the reason is then already in the window, so callers just
// stop.
Store* StoreOrSay() {
  std::string problem;
  Store* store = UserStore(&problem);
  if (!store) ShowMessage(problem);
  return store;
}

void QuarantineWindowInit(const VtGladeInit& loaded) {
  // Binding comes first, because InitView() and Fill() work through the pointers it sets.
  kQuarantineWidgets.Bind(loaded.xml);
  InitView();
  Fill();
}

}  // namespace

void OpenQuarantineWindow(GtkWidget* parent) {
  GtkWidget* window =
      OpenOrPresent(&QuarantineWindow, TheInstallation().GladeFile("Quarantine.glade").c_str(),
                    "QuarantineWindow", QuarantineWindowInit);
  // `parent` may be any widget, such as a menu item; the window is tied to the top-level one above
  // it.
  if (window && parent)
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(gtk_widget_get_toplevel(parent)));
}

void RefreshQuarantineWindow() {
  if (QuarantineWindow) Fill();
}

// Splits the path into folder, stem and extension and puts a mark between the last two:
// "/srv/a.tar.gz" becomes "/srv/a.tar (restored).gz". A path without a slash has an empty folder
// and stays relative.
std::string FreeNameBeside(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = path.substr(folder.size());
  // The extension stays last, so that the file keeps its type; a name
  // that starts with its only dot has none.
  const std::string::size_type dot = base.rfind('.');
  // ".profile" has its only dot at 0 and so becomes ".profile (restored)", not "
  // (restored).profile".
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? base.substr(0, dot) : base;
  const std::string extension = hasExtension ? base.substr(dot) : "";
  // The first try has no number, the second is "restored 2", and so on until a name is free.
  for (unsigned n = 1;; ++n) {
    OwnedText mark(n == 1 ? g_strdup(_("restored")) : g_strdup_printf(_("restored %u"), n));
    const std::string candidate = folder + stem + " (" + mark.get() + ")" + extension;
    struct stat st;
    // lstat() does not follow links, so a dangling link still counts as taken. Any failure ends
    // the search, also that of a missing folder. The name is only a suggestion: if it is taken
    // meanwhile, Restore() reports that and RestoreOne() asks again.
    if (lstat(candidate.c_str(), &st) != 0) return candidate;
  }
}

}  // namespace quarantine

using namespace quarantine;

extern "C" {

int on_QuarantineItem_activate(GtkWidget* widget, gpointer) {
  OpenQuarantineWindow(widget);
  return 0;
}

int on_QuarantineWindow_destroy(GtkWidget* widget, gpointer) {
  // Only the current window may clear the shared state. After that, RefreshQuarantineWindow() does
  // nothing until the window is opened again.
  if (widget != QuarantineWindow) return 0;
  QuarantineWindow = nullptr;
  kQuarantineWidgets.Forget();
  Listed().clear();
  return 0;
}

int on_QuarantineRestoreButton_clicked(GtkWidget*, gpointer) {
  const std::vector<std::string> ids = SelectedIds();
  // Asked for even when nothing is selected, so that a store that cannot be opened is reported
  // either way.
  Store* store = StoreOrSay();
  if (ids.empty() || !store) return 0;
  ShowMessage("");
  unsigned index = 0;
  for (const std::string& id : ids) {
    const auto found = Listed().find(id);
    if (found == Listed().end()) continue;
    // A copy, because RestoreOne() runs the main loop, and a refill or a closed window in the
    // meantime would empty the map and leave a reference dangling.
    const Entry entry = found->second;
    // False means that the user cancelled or the store was busy. Files restored before that stay
    // restored, and the refill below takes account of them.
    if (!RestoreOne(store, entry, ++index, static_cast<unsigned>(ids.size()))) break;
  }
  RefreshQuarantineWindow();
  return 0;
}

int on_QuarantineDeleteButton_clicked(GtkWidget*, gpointer) {
  const std::vector<std::string> ids = SelectedIds();
  Store* store = StoreOrSay();
  // The order matters: the question is asked only when there is something to delete and a store to
  // delete it from.
  if (ids.empty() || !store || !ConfirmDelete(ids)) return 0;
  std::string failures;
  for (const std::string& id : ids) {
    const Result result = store->Delete(id);
    // A failure does not stop the loop. The messages are gathered one per line and shown in a
    // single notice at the end.
    if (!result.ok()) failures += (failures.empty() ? "" : "\n") + result.message;
  }
  // The list is refilled before the notice, so that it already shows what is left while the user
  // reads the failures.
  RefreshQuarantineWindow();
  ShowMessage("");
  if (!failures.empty())
    Notice(QuarantineWindow, GTK_MESSAGE_ERROR, _("Not every file was deleted."), failures);
  return 0;
}

int on_QuarantineCloseButton_clicked(GtkWidget*, gpointer) {
  if (QuarantineWindow) gtk_widget_destroy(QuarantineWindow);
  return 0;
}

int on_QuarantineAsks_toggled(GtkWidget* widget, gpointer) {
  const bool asks = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
  // Stops here when Fill() set the button from the setting, so that only a real change by the user
  // is written.
  if (asks == TheProgramSettings().Get(ProgramKeys::kDeleteAsks)) return 0;
  TheProgramSettings().Set(ProgramKeys::kDeleteAsks, asks);
  std::string problem;
  if (!TheProgramSettings().Save(&problem))
    Notice(widget, GTK_MESSAGE_WARNING, _("The setting cannot be saved."), problem);
  return 0;
}

}  // extern "C"

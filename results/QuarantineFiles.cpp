#include "results/QuarantineFiles.h"

#include <glib/gi18n-lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <vector>

#include "config/InstallPaths.h"
#include "config/OwnedText.h"
#include "dialogs/Message.h"
#include "quarantine/ProgressWindow.h"
#include "quarantine/QuarantineWindow.h"
#include "quarantine/UserStore.h"
#include "results/ResultActions.h"
#include "results/ResultIndex.h"
#include "results/ResultTree.h"
#include "targets/RealPath.h"
#include "widgets/DisplayText.h"

namespace {

// A row whose status this action replaced still has its detection: the
// status it showed before. Kept by the row's object, together with the
// status put in its place, so that a later scan's status wins again.
struct Replaced {
  std::string status;
  std::string detection;
};
std::map<std::string, Replaced>& ReplacedStatuses() {
  static std::map<std::string, Replaced> replaced;
  return replaced;
}

std::string CurrentFolder() {
  std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
  return cwd ? cwd.get() : "";
}

// The file a row names, as an absolute name: a relative one is taken as
// Delete takes it (the current folder, then the working directory), with
// its folders resolved and its own last component kept, so that a link
// there is refused by the store rather than followed.
std::string FileOfRow(const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  std::string absolute = CurrentFolder() + "/" + name;
  struct stat st;
  if (lstat(absolute.c_str(), &st) != 0) absolute = std::string(paths::WorkDir) + name;
  const std::string::size_type slash = absolute.rfind('/');
  const std::string folder = RealPath(slash == 0 ? "/" : absolute.substr(0, slash));
  return (folder == "/" ? "" : folder) + "/" + absolute.substr(slash + 1);
}

std::string Text(GtkTreeIter* iter, int column) {
  gchar* raw = nullptr;
  gtk_tree_model_get(GTK_TREE_MODEL(ResultStore), iter, column, &raw, -1);
  OwnedText owned(raw);
  return raw ? raw : "";
}

std::string DetectionOf(GtkTreeIter* row, const std::string* key) {
  const std::string status = Text(row, ResultColumnStatus);
  if (!key) return status;
  const auto found = ReplacedStatuses().find(*key);
  if (found != ReplacedStatuses().end() && found->second.status == status)
    return found->second.detection;
  return status;
}

void SetStatus(GtkTreeIter* row, const std::string* key, const std::string& detection,
               const std::string& status) {
  const std::string shown = DisplayText(status);
  ResultModelSetStatus(ResultStore, row, shown.c_str());
  if (key) ReplacedStatuses()[*key] = Replaced{shown, detection};
}

void Untick(GtkTreeIter* row) {
  TheResultIndex().Ticked(false);
  ResultModelSetTicked(ResultStore, row, FALSE);
}

std::vector<GtkTreeIter> TickedRows() {
  std::vector<GtkTreeIter> rows;
  GtkTreeModel* model = GTK_TREE_MODEL(ResultStore);
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_get_iter_first(model, &iter); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gboolean ticked = FALSE;
    gtk_tree_model_get(model, &iter, ResultColumnTicked, &ticked, -1);
    if (ticked) rows.push_back(iter);
  }
  return rows;
}

// The results' controls, insensitive while files move: accessibility
// actions are not held by the progress window's grab.
void LockResults(bool locked) {
  if (GtkTreeView* view = GetResultTreeView()) gtk_widget_set_sensitive(GTK_WIDGET(view), !locked);
  SelectAllButtonSensentive(!locked);
  ClearListButtonSensentive(!locked);
  ActionBoxSensentive(!locked && SelectedNumber > 0);
}

}  // namespace

std::string QuarantinedStatus() {
  return _("moved to quarantine");
}

QuarantineOutcome QuarantineTickedFiles() {
  static bool running = false;
  QuarantineOutcome outcome;
  if (running || !ResultStore) return outcome;
  GtkWidget* parent = GetResultTreeView() ? GTK_WIDGET(GetResultTreeView()) : nullptr;
  std::string problem;
  quarantine::Store* store = quarantine::UserStore(&problem);
  if (!store) {
    outcome.noStore = true;
    Notice(parent, GTK_MESSAGE_ERROR, _("No file was moved to the quarantine."), problem);
    return outcome;
  }
  const std::vector<GtkTreeIter> rows = TickedRows();
  if (rows.empty()) return outcome;
  running = true;
  LockResults(true);
  {
    quarantine::ProgressWindow progress(parent, _("Moving to the quarantine"));
    unsigned index = 0;
    for (GtkTreeIter row : rows) {
      if (progress.Cancelled()) {
        outcome.cancelled = true;
        break;
      }
      const std::string name = Text(&row, ResultColumnName);
      const std::string path = FileOfRow(name);
      progress.Begin(DisplayFileName(name), ++index, static_cast<unsigned>(rows.size()));
      const std::string* key = TheResultIndex().KeyOf(row);
      const std::string detection = DetectionOf(&row, key);
      const quarantine::Result result = store->Move(path, detection, progress.Callback());
      if (result.ok()) {
        SetStatus(&row, key, detection, QuarantinedStatus());
        Untick(&row);
        ++outcome.moved;
      } else if (result.outcome == quarantine::Outcome::kCancelled) {
        outcome.cancelled = true;
        break;
      } else {
        SetStatus(&row, key, detection, result.message);
        ++outcome.kept;
      }
    }
  }
  if (SelectedNumber == 0) SelectAllButtonSet(false);
  LockResults(false);
  running = false;
  if (outcome.moved > 0) quarantine::RefreshQuarantineWindow();
  return outcome;
}

extern "C" int on_QuarantineButton_clicked(GtkWidget*, gpointer) {
  QuarantineTickedFiles();
  return 0;
}

#include "results/DeleteFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "config/InstallPaths.h"
#include "config/OwnedText.h"
#include "results/ResultIndex.h"
#include "results/ResultTree.h"
#include "targets/RealPath.h"
#include "widgets/DisplayText.h"

namespace {

// Removes the file a row names; false with errno set when it stays. A
// relative name that fails is tried again as a canonical name under the
// working directory, and `name` becomes that name.
bool RemoveFile(std::string& name) {
  if (unlink(name.c_str()) == 0) return true;
  if (!name.empty() && name[0] == '/') return false;
  name = RealPath(std::string(paths::WorkDir) + name);
  return unlink(name.c_str()) == 0;
}

}  // namespace

unsigned DeleteTickedFiles() {
  GtkTreeModel* model = GTK_TREE_MODEL(ResultStore);
  unsigned removed = 0;
  GtkTreeIter iter;
  gboolean valid = gtk_tree_model_get_iter_first(model, &iter);
  while (valid) {
    gboolean ticked = FALSE;
    gchar* raw = nullptr;
    gtk_tree_model_get(model, &iter, ResultColumnTicked, &ticked, ResultColumnName, &raw, -1);
    OwnedText owned(raw);
    if (!ticked) {
      valid = gtk_tree_model_iter_next(model, &iter);
      continue;
    }
    std::string name = raw ? raw : "";
    // A name that names nothing is gone only where the object is known to
    // be: otherwise the file may still be there under the name the scanner
    // could not write as it is.
    const bool gone = RemoveFile(name) || (errno == ENOENT && TheResultIndex().KnownGone(iter));
    const int error = errno;
    if (gone) {
      TheResultIndex().Removing(iter, true);
      ++removed;
      valid = ResultModelRemove(ResultStore, &iter);
    } else {
      ResultModelSetStatus(ResultStore, &iter, DisplayText(std::strerror(error)).c_str());
      valid = gtk_tree_model_iter_next(model, &iter);
    }
  }
  return removed;
}

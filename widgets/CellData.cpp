// The cell-data functions of the program's views. GTK calls them for every
// visible cell on every redraw: each reads its one model value, sets at
// most two properties and frees its copy.
#include <memory>
#include <string>

#include "config/OwnedText.h"
#include "filetypes/FileType.h"
#include "widgets/Table.h"

namespace {

// The background of every cell these functions draw.
const GdkColor kYellow = {0, 65535, 65535, 0};

OwnedText StringAt(GtkTreeModel* model, GtkTreeIter* iter, int column) {
  gchar* text = nullptr;
  gtk_tree_model_get(model, iter, column, &text, -1);
  return OwnedText(text);
}

void SetText(GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter, int column) {
  OwnedText text = StringAt(model, iter, column);
  // The rows hold file names as the file system spells them; a name that is
  // not UTF-8 is shown in its display form, since the text renderer takes
  // UTF-8 only (and the model keeps the real bytes).
  if (text && !g_utf8_validate(text.get(), -1, nullptr)) {
    text.reset(g_filename_display_name(text.get()));
  }
  g_object_set(cell, "text", text.get(), "cell-background-gdk", &kYellow, nullptr);
}

}  // namespace

extern "C" {

void set_func_text_vb(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                      GtkTreeIter* iter, gpointer) {
  SetText(cell, model, iter, 1);
}

void _set_func_text_vb(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                       GtkTreeIter* iter, gpointer) {
  SetText(cell, model, iter, 0);
}

void set_func_stock_icon_vb(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                            GtkTreeIter* iter, gpointer) {
  OwnedText path = StringAt(model, iter, 1);
  if (!path) return;
  const std::string stock_id = File2IconName(path.get());
  if (stock_id.empty()) return;
  g_object_set(cell, "stock-id", stock_id.c_str(), "cell-background-gdk", &kYellow, nullptr);
}

void _set_func_stock_icon_vb(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel*, GtkTreeIter*,
                             gpointer) {
  g_object_set(cell, "stock-id", "Up", "cell-background-gdk", &kYellow, nullptr);
}

void toggle_data_func(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model,
                      GtkTreeIter* iter, gpointer) {
  // Only whole objects can be ticked; the members nested under them cannot.
  GtkTreeIter parent;
  const gboolean nested = gtk_tree_model_iter_parent(model, &parent, iter);
  g_object_set(cell, "visible", static_cast<gboolean>(!nested), nullptr);
}

}  // extern "C"

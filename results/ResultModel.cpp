/*
 * Serves a tree of heap-allocated rows to GTK through the GtkTreeModel interface, with a tick, a
 * name and a status per row. Views read through the functions set in ResultModelTreeModelInit; the
 * program writes through the ResultModel functions, which emit the matching signal after a change.
 * An iterator holds the model's stamp and the row's address, so it lasts until that row is
 * removed. Paths are built on demand by PathOf, which relies on PlaceOf to renumber siblings that
 * removals have moved.
 */
#include "results/ResultModel.h"

#include <algorithm>
#include <vector>

namespace {

// One row. A row owns its children; the model owns the invisible root
// whose children are the top-level rows.
struct Row {
  Row() = default;
  // The destructor frees the children and both strings, so a copy would free them a second time.
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;
  ~Row() {
    for (Row* child : children) delete child;
    g_free(name);
    g_free(status);
  }

  // Null for the root alone, which is where PathOf stops climbing.
  Row* parent = nullptr;
  std::vector<Row*> children;
  // This row's place among its parent's children. Trusted only below the
  // parent's `fresh`: a removal moves the rows behind it forward without
  // touching them, and the next lookup renumbers as far as it has to.
  size_t index = 0;
  // children[0, fresh) know their place.
  size_t fresh = 0;

  gboolean ticked = FALSE;
  // Both strings belong to the row and may be null, since g_strdup gives null for null.
  gchar* name = nullptr;
  gchar* status = nullptr;
};

}  // namespace

// GObject allocates this zero-filled and runs no C++ constructor, so the members have to be plain
// types; statusSets starts at 0 that way. The parent instance must come first.
struct ResultModel {
  GObject parent_instance;
  gint stamp;
  Row* root;
  guint64 statusSets;
};

struct ResultModelClass {
  GObjectClass parent_class;
};

namespace {

// Declared ahead because the type macro below names it before its definition.
void ResultModelTreeModelInit(GtkTreeModelIface* iface);

}  // namespace

G_DEFINE_TYPE_WITH_CODE(ResultModel, result_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, ResultModelTreeModelInit))

namespace {

// The order has to match the ResultColumn values that GetValue switches on.
const GType kColumnTypes[] = {G_TYPE_BOOLEAN, G_TYPE_STRING, G_TYPE_STRING};
constexpr gint kColumnCount = sizeof kColumnTypes / sizeof kColumnTypes[0];

ResultModel* Model(GtkTreeModel* tree_model) {
  return VT_RESULT_MODEL(tree_model);
}

Row* RowOf(const GtkTreeIter* iter) {
  return static_cast<Row*>(iter->user_data);
}

// Turns away null iterators, invalidated ones and those of another model. It cannot tell that a
// row has since been removed, so callers must drop an iterator together with its row.
bool Owns(const ResultModel* model, const GtkTreeIter* iter) {
  return iter && iter->stamp == model->stamp && iter->user_data;
}

void PointAt(const ResultModel* model, GtkTreeIter* iter, Row* row) {
  iter->stamp = model->stamp;
  iter->user_data = row;
  iter->user_data2 = nullptr;
  iter->user_data3 = nullptr;
}

// Stamp 0 matches no model, as result_model_init does not accept it. Returning FALSE lets callers
// invalidate and report failure in one statement.
gboolean Invalidate(GtkTreeIter* iter) {
  iter->stamp = 0;
  iter->user_data = nullptr;
  return FALSE;
}

// The row's place among its siblings. Renumbers the stale ones up to it,
// so that walking a level forward, removals and all, stays linear.
size_t PlaceOf(Row* row) {
  Row* parent = row->parent;
  // Removals only move rows forward, so a stale index is never below the true place, and one under
  // `fresh` is right.
  if (row->index < parent->fresh) return row->index;
  // Remove place 1 of 5 fresh children and `fresh` drops to 1 while the last row still says 4.
  // Asking for that row renumbers places 1, 2 and 3 and returns 3.
  for (size_t i = parent->fresh; i < parent->children.size(); ++i) {
    Row* sibling = parent->children[i];
    sibling->index = i;
    parent->fresh = i + 1;
    if (sibling == row) return i;
  }
  // g_error ends the program, so the return below is not reached.
  g_error("result model: a row is missing from its parent");
  return 0;
}

GtkTreePath* PathOf(Row* row) {
  GtkTreePath* path = gtk_tree_path_new();
  // Climbs from the row to the root, prepending as it goes: the second child of the third
  // top-level row adds 1, then 2, giving 2:1. The root has no place in a path.
  for (; row->parent; row = row->parent)
    gtk_tree_path_prepend_index(path, static_cast<gint>(PlaceOf(row)));
  return path;
}

void RowChanged(ResultModel* model, GtkTreeIter* iter) {
  GtkTreePath* path = PathOf(RowOf(iter));
  gtk_tree_model_row_changed(GTK_TREE_MODEL(model), path, iter);
  gtk_tree_path_free(path);
}

GtkTreeModelFlags GetFlags(GtkTreeModel*) {
  // Holds because the vectors store pointers: siblings may shift, but a row's address does not
  // change. ResultIndex depends on this when it keeps iterators.
  return GTK_TREE_MODEL_ITERS_PERSIST;
}

gint GetNColumns(GtkTreeModel*) {
  return kColumnCount;
}

GType GetColumnType(GtkTreeModel*, gint column) {
  g_return_val_if_fail(column >= 0 && column < kColumnCount, G_TYPE_INVALID);
  return kColumnTypes[column];
}

gboolean GetIter(GtkTreeModel* tree_model, GtkTreeIter* iter, GtkTreePath* path) {
  ResultModel* model = Model(tree_model);
  const gint depth = gtk_tree_path_get_depth(path);
  const gint* places = gtk_tree_path_get_indices(path);
  if (depth <= 0 || !places) return Invalidate(iter);
  Row* row = model->root;
  for (gint level = 0; level < depth; ++level) {
    if (places[level] < 0 || static_cast<size_t>(places[level]) >= row->children.size())
      return Invalidate(iter);
    row = row->children[static_cast<size_t>(places[level])];
  }
  PointAt(model, iter, row);
  return TRUE;
}

GtkTreePath* GetPath(GtkTreeModel* tree_model, GtkTreeIter* iter) {
  g_return_val_if_fail(Owns(Model(tree_model), iter), nullptr);
  return PathOf(RowOf(iter));
}

void GetValue(GtkTreeModel* tree_model, GtkTreeIter* iter, gint column, GValue* value) {
  g_return_if_fail(column >= 0 && column < kColumnCount);
  // Initialised before the ownership check, so that the caller has a value of the column's type to
  // unset even when the iterator is refused.
  g_value_init(value, kColumnTypes[column]);
  g_return_if_fail(Owns(Model(tree_model), iter));
  const Row* row = RowOf(iter);
  switch (column) {
    case ResultColumnTicked:
      g_value_set_boolean(value, row->ticked);
      break;
    case ResultColumnName:
      g_value_set_string(value, row->name);
      break;
    default:
      g_value_set_string(value, row->status);
      break;
  }
}

gboolean IterNext(GtkTreeModel* tree_model, GtkTreeIter* iter) {
  ResultModel* model = Model(tree_model);
  g_return_val_if_fail(Owns(model, iter), FALSE);
  Row* row = RowOf(iter);
  const size_t next = PlaceOf(row) + 1;
  // The last sibling ends the walk at its own level; it does not go on to the parent's next row.
  if (next >= row->parent->children.size()) return Invalidate(iter);
  PointAt(model, iter, row->parent->children[next]);
  return TRUE;
}

// The row an iterator names as a parent; the root for none.
Row* ParentRow(ResultModel* model, GtkTreeIter* parent) {
  // GTK passes a null parent to mean the top level, so IterNChildren with null counts the
  // top-level rows.
  if (!parent) return model->root;
  g_return_val_if_fail(Owns(model, parent), nullptr);
  return RowOf(parent);
}

gboolean IterNthChild(GtkTreeModel* tree_model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
  ResultModel* model = Model(tree_model);
  Row* row = ParentRow(model, parent);
  if (!row || n < 0 || static_cast<size_t>(n) >= row->children.size()) return Invalidate(iter);
  PointAt(model, iter, row->children[static_cast<size_t>(n)]);
  return TRUE;
}

gboolean IterChildren(GtkTreeModel* tree_model, GtkTreeIter* iter, GtkTreeIter* parent) {
  return IterNthChild(tree_model, iter, parent, 0);
}

gboolean IterHasChild(GtkTreeModel* tree_model, GtkTreeIter* iter) {
  g_return_val_if_fail(Owns(Model(tree_model), iter), FALSE);
  return RowOf(iter)->children.empty() ? FALSE : TRUE;
}

gint IterNChildren(GtkTreeModel* tree_model, GtkTreeIter* iter) {
  const Row* row = ParentRow(Model(tree_model), iter);
  return row ? static_cast<gint>(row->children.size()) : 0;
}

gboolean IterParent(GtkTreeModel* tree_model, GtkTreeIter* iter, GtkTreeIter* child) {
  ResultModel* model = Model(tree_model);
  g_return_val_if_fail(Owns(model, child), FALSE);
  Row* parent = RowOf(child)->parent;
  // The root is hidden from GTK, so a top-level row reports that it has no parent.
  if (parent == model->root) return Invalidate(iter);
  PointAt(model, iter, parent);
  return TRUE;
}

void ResultModelTreeModelInit(GtkTreeModelIface* iface) {
  iface->get_flags = GetFlags;
  iface->get_n_columns = GetNColumns;
  iface->get_column_type = GetColumnType;
  iface->get_iter = GetIter;
  iface->get_path = GetPath;
  iface->get_value = GetValue;
  iface->iter_next = IterNext;
  iface->iter_children = IterChildren;
  iface->iter_has_child = IterHasChild;
  iface->iter_n_children = IterNChildren;
  iface->iter_nth_child = IterNthChild;
  iface->iter_parent = IterParent;
}

void Finalize(GObject* object) {
  // Frees the whole tree through Row's destructor. It comes before the parent class's finalize,
  // while the instance is still whole.
  delete VT_RESULT_MODEL(object)->root;
  G_OBJECT_CLASS(result_model_parent_class)->finalize(object);
}

}  // namespace

static void result_model_class_init(ResultModelClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
}

static void result_model_init(ResultModel* model) {
  // Drawn again on 0, the stamp kept for invalid iterators.
  do {
    model->stamp = static_cast<gint>(g_random_int());
  } while (model->stamp == 0);
  model->root = new Row;
}

ResultModel* ResultModelNew() {
  return VT_RESULT_MODEL(g_object_new(VT_TYPE_RESULT_MODEL, nullptr));
}

void ResultModelAppend(ResultModel* model, GtkTreeIter* iter, GtkTreeIter* parent,
                       gboolean ticked, const char* name, const char* status) {
  g_return_if_fail(VT_IS_RESULT_MODEL(model));
  Row* above = ParentRow(model, parent);
  g_return_if_fail(above);
  Row* row = new Row;
  row->parent = above;
  row->ticked = ticked ? TRUE : FALSE;
  row->name = g_strdup(name);
  row->status = g_strdup(status);
  row->index = above->children.size();
  // With 3 children all fresh, the new row gets 3 and `fresh` becomes 4. If `fresh` lags at 1 it
  // stays there, since the rows between are still unnumbered, and PlaceOf catches up later.
  if (above->fresh == row->index) ++above->fresh;
  above->children.push_back(row);
  PointAt(model, iter, row);

  GtkTreePath* path = PathOf(row);
  gtk_tree_model_row_inserted(GTK_TREE_MODEL(model), path, iter);
  // The first child turns its parent into a row that can be expanded, and views have to be told.
  // The root is left out because it has no path to report.
  if (above != model->root && above->children.size() == 1) {
    gtk_tree_path_up(path);
    GtkTreeIter parent_iter;
    PointAt(model, &parent_iter, above);
    gtk_tree_model_row_has_child_toggled(GTK_TREE_MODEL(model), path, &parent_iter);
  }
  gtk_tree_path_free(path);
}

void ResultModelSetTicked(ResultModel* model, GtkTreeIter* iter, gboolean ticked) {
  g_return_if_fail(VT_IS_RESULT_MODEL(model) && Owns(model, iter));
  RowOf(iter)->ticked = ticked ? TRUE : FALSE;
  RowChanged(model, iter);
}

void ResultModelSetStatus(ResultModel* model, GtkTreeIter* iter, const char* status) {
  g_return_if_fail(VT_IS_RESULT_MODEL(model) && Owns(model, iter));
  Row* row = RowOf(iter);
  // The old text is freed after the copy is made, so `status` may point into it.
  gchar* old = row->status;
  row->status = g_strdup(status);
  g_free(old);
  // Counts calls, including those that set the same text again.
  ++model->statusSets;
  RowChanged(model, iter);
}

gboolean ResultModelRemove(ResultModel* model, GtkTreeIter* iter) {
  g_return_val_if_fail(VT_IS_RESULT_MODEL(model) && Owns(model, iter), FALSE);
  Row* row = RowOf(iter);
  Row* parent = row->parent;
  // Place and path have to be taken while the row is still among its siblings.
  const size_t place = PlaceOf(row);
  GtkTreePath* path = PathOf(row);
  parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(place));
  // Rows before the gap keep their numbers; those behind it become stale. The minimum keeps
  // `fresh` from rising over rows that were stale already.
  parent->fresh = std::min(parent->fresh, place);
  // Takes all rows below it too, so iterators to those end here as well.
  delete row;

  // GTK expects this signal once the row is gone, with the path it used to have. One signal covers
  // the whole subtree.
  gtk_tree_model_row_deleted(GTK_TREE_MODEL(model), path);
  if (parent != model->root && parent->children.empty()) {
    gtk_tree_path_up(path);
    GtkTreeIter parent_iter;
    PointAt(model, &parent_iter, parent);
    gtk_tree_model_row_has_child_toggled(GTK_TREE_MODEL(model), path, &parent_iter);
  }
  gtk_tree_path_free(path);

  // The next sibling has moved into the freed place. Removing place 1 of 4 leaves `iter` on the
  // former third row; removing place 3 leaves nothing there and returns FALSE. A loop that removes
  // rows must therefore not advance again.
  if (place >= parent->children.size()) return Invalidate(iter);
  PointAt(model, iter, parent->children[place]);
  return TRUE;
}

guint64 ResultModelStatusSets(const ResultModel* model) {
  return model->statusSets;
}

// Goes through ResultModelRemove so that views hear of each top-level row. The index is not told
// from here: its Clearing has to come first.
void ResultModelClear(ResultModel* model) {
  g_return_if_fail(VT_IS_RESULT_MODEL(model));
  // From the last row back: nothing behind a removed row has to move.
  while (!model->root->children.empty()) {
    GtkTreeIter iter;
    PointAt(model, &iter, model->root->children.back());
    ResultModelRemove(model, &iter);
  }
}

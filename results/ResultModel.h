// The model behind the results tree: rows of (ticked, name, status), nested
// down to the member of an archive, as a GtkTreeModel of its own.
//
// A GtkTreeStore finds a row's path by counting the siblings before it, and
// it does so on every insert and every change it announces, so a cure run
// that changes each of 10,000 rows costs 10,000 × 5,000 steps. Here every
// row knows its place among its siblings, so a path costs one step per
// level, and a row is added, changed or found in constant time.
//
// Iterators stay valid while their row exists (GTK_TREE_MODEL_ITERS_PERSIST).
// The model emits the signals a tree store emits for the same change, so
// that views and anyone listening see an ordinary tree model.
#pragma once

#include <gtk/gtk.h>

// The columns, in the order the tree store of the same shape would have.
enum ResultColumn { ResultColumnTicked = 0, ResultColumnName = 1, ResultColumnStatus = 2 };

struct ResultModel;

GType result_model_get_type();
#define VT_TYPE_RESULT_MODEL (result_model_get_type())
#define VT_RESULT_MODEL(object) \
  (G_TYPE_CHECK_INSTANCE_CAST((object), VT_TYPE_RESULT_MODEL, ResultModel))
#define VT_IS_RESULT_MODEL(object) (G_TYPE_CHECK_INSTANCE_TYPE((object), VT_TYPE_RESULT_MODEL))

// A new, empty model; the caller owns the reference.
ResultModel* ResultModelNew();

// Adds a row after the last child of `parent` (a top-level row when
// `parent` is null) holding the given values, and points `iter` at it.
// Announced once, as row-inserted with the values already in place (and
// row-has-child-toggled for a parent that had no rows before).
void ResultModelAppend(ResultModel* model, GtkTreeIter* iter, GtkTreeIter* parent,
                       gboolean ticked, const char* name, const char* status);

void ResultModelSetTicked(ResultModel* model, GtkTreeIter* iter, gboolean ticked);
// Null stands for no text, as in a tree store.
void ResultModelSetStatus(ResultModel* model, GtkTreeIter* iter, const char* status);

// Removes the row and everything under it. `iter` then points at the next
// row at the same level and the result is TRUE, or it is invalidated and
// the result is FALSE when the row was the last one there.
gboolean ResultModelRemove(ResultModel* model, GtkTreeIter* iter);

// Removes every row.
void ResultModelClear(ResultModel* model);

// How many times a status was set in `model` so far. A row that changes
// while this stays as it was changed its tick only.
guint64 ResultModelStatusSets(const ResultModel* model);

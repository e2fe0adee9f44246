// The one book of the results' top-level rows: which objects have rows
// (ResultList, by canonical path), the rows of each object (so that a
// status change costs one resolution of the reported path, not one per
// row), and how many rows there are and how many are ticked
// (SelectionNumber, SelectedNumber). Every change to the rows goes
// through here, and nothing else writes any of these.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ResultIndex {
 public:
  // A top-level row was added for the object whose canonical path is `key`;
  // `row` is null for a row of another model than the results' (it is
  // counted, and its object has a row, but it has no row to change).
  // `nameFound`: the row's name named an object on disk when it was added
  // (a name the scanner had to write otherwise, "?" for a line break, names
  // nothing).
  void Added(const std::string& key, const GtkTreeIter* row, bool nameFound = false);
  // The scanner reported the object `key` deleted or moved away.
  void MarkGone(const std::string& key);
  // Whether a row whose name is not found is known to be gone: the name
  // was the object's own when its row came, or the scanner said it went.
  bool KnownGone(const GtkTreeIter& row) const;
  // True when the object `key` has a top-level row.
  bool Has(const std::string& key) const;
  // The top-level rows of the object `key`; null when it has none.
  std::vector<GtkTreeIter>* RowsOf(const std::string& key);
  // The canonical path a top-level row was added for; null for a row the
  // index does not know.
  const std::string* KeyOf(const GtkTreeIter& row) const;
  // The top-level row `row` is about to go; `ticked` tells whether it is.
  // The row's object keeps its place in ResultList while another of its
  // rows remains.
  void Removing(const GtkTreeIter& row, bool ticked);
  // Every row is about to go.
  void Clearing();
  // One row was ticked or unticked by hand.
  void Ticked(bool now);
  // Every row was ticked or unticked at once; `rows` is how many there are.
  void TickedAll(bool ticked, unsigned rows);
  // `ticked` rows are ticked now.
  void SetTicked(unsigned ticked);

  // Without any row yet: Select all and Delete have nothing to act on.
  bool Empty() const { return keyOfRow_.empty(); }

  // Who must forget rows when they go (the report parser keeps rows of
  // open containers). Null: nobody.
  void SetRowsRemovedHook(void (*hook)(GtkTreeIter* top)) { rowsRemovedHook_ = hook; }

 private:
  void Tell(GtkTreeIter* top);

  std::unordered_map<std::string, std::vector<GtkTreeIter>> rowsByKey_;
  // The model's iterators stay valid while their row exists; a row is
  // named by its iterator's node. The key is the one rowsByKey_ holds (its
  // nodes do not move), so that a path is not kept once more per row.
  std::unordered_map<gpointer, const std::string*> keyOfRow_;
  std::unordered_set<gpointer> nameFound_;
  std::unordered_set<std::string> gone_;
  void (*rowsRemovedHook_)(GtkTreeIter* top) = nullptr;
};

// The results' one index.
ResultIndex& TheResultIndex();

/*
 * Maps canonical paths to rows and rows back to paths, and keeps ResultList and the two counters
 * in step with them. A row is recognised by its iterator's user_data, the address of its node.
 * Removing and Clearing therefore have to be called while the rows still exist: a stale entry
 * could otherwise be taken for a new row at the same address.
 */
#include "results/ResultIndex.h"

#include <algorithm>

#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "targets/RealPath.h"

ResultIndex& TheResultIndex() {
  static ResultIndex index;
  return index;
}

void ResultIndex::Added(const std::string& key, const GtkTreeIter* row, bool nameFound) {
  ResultList.insert(ResultIter(key));
  SelectionNumberInc();
  // The object has been reported again, so an earlier gone mark no longer holds.
  gone_.erase(key);
  if (!row) return;
  auto rows = rowsByKey_.try_emplace(key).first;
  rows->second.push_back(*row);
  keyOfRow_[row->user_data] = &rows->first;
  if (nameFound) nameFound_.insert(row->user_data);
}

void ResultIndex::MarkGone(const std::string& key) {
  // Marks are kept just for objects with rows; Removing drops the mark with the object's last row.
  if (rowsByKey_.count(key)) gone_.insert(key);
}

bool ResultIndex::KnownGone(const GtkTreeIter& row) const {
  if (nameFound_.count(row.user_data)) return true;
  const std::string* key = KeyOf(row);
  return key && gone_.count(*key);
}

bool ResultIndex::Has(const std::string& key) const {
  return ResultList.count(ResultIter(key)) != 0;
}

std::vector<GtkTreeIter>* ResultIndex::RowsOf(const std::string& key) {
  auto rows = rowsByKey_.find(key);
  return rows == rowsByKey_.end() ? nullptr : &rows->second;
}

const std::string* ResultIndex::KeyOf(const GtkTreeIter& row) const {
  auto key = keyOfRow_.find(row.user_data);
  return key == keyOfRow_.end() ? nullptr : key->second;
}

// With two rows for one path, the first removal shortens the list and the second also takes the
// path out of ResultList. A row the index does not know changes no counter, but the hook is still
// told.
void ResultIndex::Removing(const GtkTreeIter& row, bool ticked) {
  auto key = keyOfRow_.find(row.user_data);
  if (key != keyOfRow_.end()) {
    auto rows = rowsByKey_.find(*key->second);
    if (rows != rowsByKey_.end()) {
      auto& list = rows->second;
      list.erase(
          std::remove_if(list.begin(), list.end(),
                         [&](const GtkTreeIter& it) { return it.user_data == row.user_data; }),
          list.end());
      if (list.empty()) {
        // Both erasures read the key held by the map node, so the node itself has to go last.
        ResultList.erase(ResultIter(rows->first));
        gone_.erase(rows->first);
        rowsByKey_.erase(rows);  // the key this row pointed to goes with it
      }
    }
    keyOfRow_.erase(key);
    nameFound_.erase(row.user_data);
    if (SelectionNumber > 0) --SelectionNumber;
    if (ticked && SelectedNumber > 0) --SelectedNumber;
  }
  GtkTreeIter top = row;
  Tell(&top);
}

void ResultIndex::Clearing() {
  ResultList.clear();
  rowsByKey_.clear();
  keyOfRow_.clear();
  nameFound_.clear();
  gone_.clear();
  SelectionNumber = 0;
  SelectedNumber = 0;
  // Null tells the hook that every row goes, not one in particular.
  Tell(nullptr);
}

void ResultIndex::Ticked(bool now) {
  if (now)
    ++SelectedNumber;
  else if (SelectedNumber > 0)
    --SelectedNumber;
}

void ResultIndex::TickedAll(bool ticked, unsigned rows) {
  SelectionNumber = rows;
  SelectedNumber = ticked ? rows : 0;
}

void ResultIndex::SetTicked(unsigned ticked) {
  SelectedNumber = ticked;
}

void ResultIndex::Tell(GtkTreeIter* top) {
  if (rowsRemovedHook_) rowsRemovedHook_(top);
}

// The book's own operations by the names the rest of the program knows:
// they write ResultList or a counter only, no row.
void SelectionNumberInc() {
  ++SelectionNumber;
}

// Resolves the path itself, whereas Added and Has expect a canonical key. Returns 1 for a new path
// and 0 for one already listed.
int ResultListPush(const std::string& path) {
  return ResultList.insert(ResultIter(RealPath(path))).second ? 1 : 0;
}

void ResultListDelete(const std::string& path) {
  ResultList.erase(ResultIter(RealPath(path)));
}

void ResultListClear() {
  ResultList.clear();
}

// The results tree: one top-level row per reported object, containers such
// as archives nested down to the member, and the ordered set of the
// canonical paths of the top-level rows.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include <set>
#include <string>

#include "results/ResultModel.h"

// True while a cure run is being started or runs: AddItem then adds and
// changes nothing. Written only by the scan run's owner (scan/ScanRun.h).
extern bool Cureing;

// The results model: (ticked, name, status). Created by FillResultView,
// owned by the results view.
extern ResultModel* ResultStore;

// One object identity: the canonical path of a top-level row's object.
struct ResultIter {
  ResultIter(const std::string& path) : path(path) {}  // NOLINT: built from a string on purpose
  std::string path;
};

// Byte-wise, case-sensitive order of canonical paths.
struct ltResultIter {
  bool operator()(const ResultIter& a, const ResultIter& b) const { return a.path < b.path; }
};

extern std::set<ResultIter, ltResultIter> ResultList;

// A pending container of the report parser: its row (set once the row
// exists), its path and its status text.
struct TreeItem {
  TreeItem(std::string path, std::string status)
      : iter(), path(std::move(path)), status(std::move(status)) {}
  GtkTreeIter iter;
  std::string path;
  std::string status;
};

// Builds the results view of the main window and its model; returns the view.
GtkTreeView* InitResultView(const GladeXML* xml);
// Creates the model (boolean, string, string), sets it on `view`, keeps it
// as ResultStore and returns it. Rows and keys of an earlier model go.
ResultModel* FillResultView(GtkTreeView* view);
GtkTreeView* GetResultTreeView();

// Inserts or updates one row (see the parser's nesting contract): a
// top-level row whose object has a row already only gets the new status,
// and then no nested rows are taken until the next new top-level row.
// `basename` shows the last component of `path` only. Returns 0 while a
// cure run goes on (nothing is done), 1 otherwise.
int AddItem(ResultModel* store, GtkTreeIter* iter, GtkTreeIter* parent, const std::string& path,
            const std::string& status, bool basename);

// Sets the status of every top-level row whose object is `path`'s.
void ChangeResult(const std::string& path, const std::string& status);
// True when `path`'s object has a top-level row.
bool FindResult(const std::string& path);
// Inserts RealPath(path) into ResultList; 1 if it was new, 0 otherwise.
int ResultListPush(const std::string& path);
void ResultListDelete(const std::string& path);
void ResultListClear();

// Who must forget rows when they go (the report parser keeps rows of open
// containers). Null: nobody.
void SetResultRowsRemovedHook(void (*hook)(GtkTreeIter* top));

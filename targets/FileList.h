// The main window's list of places to scan, and the remove-the-selected-row
// action that every two-column (ticked, path) list of the program shares.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include <deque>
#include <string>

// The "FileList" view and its store; both live until the program ends.
extern GtkWidget* FileList;
extern GtkListStore* FileListStore;

// Builds the "FileList" view (check box, file-type icon, path), fills it
// with the configured default paths and returns it.
GtkTreeView* initFileListTable(const GladeXML* xml);

// Gives `view` a new store filled from GUI_DefaultPaths, every row ticked;
// an entry under the working directory is shown relative to it. Returns
// the store, whose caller's reference the caller gives up.
GtkListStore* FileListTable_SetDefault(GtkTreeView* view);

// Appends to `out`, in list order and unchanged, the path of every ticked
// row of `view`. `out` is not cleared first.
void GtkTreeView2FileList(GtkTreeView* view, std::deque<std::string>& out);

// The "FileList" view.
GtkTreeView* GetFileView();

// Removes the selected row of a (boolean, string) list from `store`, and
// the first element of `list` equal to the row's string; makes the view's
// selection single. Nothing is removed when no row is selected. Returns 0.
int DeleteButton(GtkListStore* store, GtkTreeView* view, std::deque<std::string>& list);

extern "C" {
// Asks for a file or folder and appends it ticked; -1 when the user
// cancelled.
int on_AddButton_clicked(GtkWidget* button, gpointer data);
// Bound with the "FileList" view as its object.
int on_DeleteButton_clicked(GtkTreeView* view, gpointer button);
// The check box of a row; `data` is the view.
void fileListRowActive_toggle(GtkCellRendererToggle* renderer, char* path, void* data);
}

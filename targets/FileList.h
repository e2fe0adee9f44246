// The main window's list of places to scan, and the remove-the-selected-row
// action that every two-column (ticked, path) list of the program shares.
//
// The list starts from the configured default paths; what the user changes
// by hand (targets added with the Add button or by a drop, targets
// removed, ticks) is kept in the program's settings and comes back at the
// next start. Targets given on the command line are this session's only.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// The "FileList" view and its store; both live until the program ends.
extern GtkWidget* FileList;
extern GtkListStore* FileListStore;

// Builds the "FileList" view (check box, file-type icon, path), fills it
// with the configured default paths and then with the changes the user
// made by hand in earlier sessions, makes it take dropped files, and
// returns it.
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

// This session's targets: the rows of `paths` (absolute) ticked, every
// other row unticked, and each path that no row names appended, ticked.
// None of it is remembered for the next start.
void SetSessionTargets(const std::vector<std::string>& paths);

// What became of dropped items.
struct DropOutcome {
  std::vector<std::string> added;    // local paths, now ticked targets
  std::vector<std::string> refused;  // the URIs that name no local file
};
// Adds the files and folders named by `uris` (the items of a text/uri-list)
// as ticked targets, remembered like those of the Add button; a path that a
// row names already gets its row ticked. Items that are not on this
// computer are refused, and a message says so.
DropOutcome AddDroppedTargets(const std::vector<std::string>& uris);

// Makes `widget` take files and folders dropped on it (text/uri-list) as
// targets. A drop only ever copies: the source keeps its files whatever
// action it proposes.
void AcceptDroppedTargets(GtkWidget* widget);

// Where the list's messages go (a refused drop, settings that cannot be
// written); the main window's status bar. Without it they go to standard
// error.
void SetTargetsMessageHook(std::function<void(const std::string&)> show);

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

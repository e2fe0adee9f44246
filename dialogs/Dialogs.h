// The small modal dialogs that every window uses: an open-file chooser, a
// save-file chooser and a one-line text dialog. Each is loaded afresh from
// its interface file every time it runs, and gives its answer as a newly
// allocated string that the caller frees with g_free, or null.
#pragma once

#include <gtk/gtk.h>

#include <string>

// Runs the open-file chooser started at `initial` (its folder is shown with
// `initial` selected). The name confirmed with OK, or the folder chosen
// with Select Folder (the selected folder, else the one shown), in the file
// system's encoding; null when the chooser was cancelled or closed.
char* OpenFile(const std::string& initial);

// The same with the save-file chooser.
char* SaveFile(const std::string& initial);

// Runs the text dialog. The text entered and applied, in the file system's
// encoding; null when it was cancelled or closed, or when the text has no
// form in the file system's encoding.
char* TextDialog();

// Shows an error: `what` went wrong, and `why`, in a modal dialog that the
// user closes.
void ShowError(const std::string& what, const std::string& why);

// Handlers that the interface files bind by name.
extern "C" {
// OK of the choosers, connected with the chooser as its argument: keeps
// the chooser's current file name as the answer.
int on_OKButton_clicked(GtkFileChooser* chooser);
// Select Folder of the open chooser, connected with the chooser: keeps the
// selected folder, or the folder shown when no folder is selected.
int on_SelectFolderButton_clicked(GtkFileChooser* chooser);
// Apply of the text dialog, connected with its entry: keeps the entry's
// text as the answer.
int on_ApplyButton_clicked(GtkEntry* entry);
// Cancel of the text dialog: no answer.
int on_CencelButton_clicked();
// Writes a trace line with the widget's address and hides the widget.
int on_dialog_destroy(GtkWidget* widget);
// Writes an empty line to standard output.
int on_LogButton_clicked();
// For a button beside an entry: fills the entry with a file chosen in the
// open-file chooser. Returns 0, or -1 (entry unchanged) when none was
// chosen.
int on_EntryDialog_clicked(GtkEntry* entry);
}

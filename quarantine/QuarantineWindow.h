// The quarantine's window (Quarantine.glade): the entries of the user's
// store with their original path, detection, date and size, sortable;
// Restore, Delete permanently and the total; whether "Delete files" asks
// first. One window at a time.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

// The window's widgets while it is open, else null.
extern GtkWidget* QuarantineWindow;
extern GtkWidget* QuarantineView;
extern GtkWidget* QuarantineTotal;
extern GtkWidget* QuarantineMessage;
extern GtkWidget* QuarantineAsks;
extern GtkWidget* QuarantineFolder;
extern GtkWidget* QuarantineRestoreButton;
extern GtkWidget* QuarantineDeleteButton;

namespace quarantine {

// The list's columns.
enum QuarantineColumn {
  kColumnId,
  kColumnPath,  // for display
  kColumnDetection,
  kColumnDate,         // for display
  kColumnQuarantined,  // seconds since the epoch, for sorting
  kColumnSize,         // for display
  kColumnBytes,        // for sorting
  kColumnCount
};

// Opens the window over `parent`, or brings the open one to the front.
void OpenQuarantineWindow(GtkWidget* parent);
// Lists the store again, when the window is open.
void RefreshQuarantineWindow();

// A name beside `path` that nothing has yet: "name (restored).ext",
// "name (restored 2).ext", ...
std::string FreeNameBeside(const std::string& path);

}  // namespace quarantine

extern "C" {
int on_QuarantineItem_activate(GtkWidget* widget, gpointer data);
int on_QuarantineWindow_destroy(GtkWidget* widget, gpointer data);
int on_QuarantineRestoreButton_clicked(GtkWidget* widget, gpointer data);
int on_QuarantineDeleteButton_clicked(GtkWidget* widget, gpointer data);
int on_QuarantineCloseButton_clicked(GtkWidget* widget, gpointer data);
int on_QuarantineAsks_toggled(GtkWidget* widget, gpointer data);
}

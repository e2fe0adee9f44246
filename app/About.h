// Help > About: the program's name and version, its licence, the project's
// page and who translated it.
#pragma once

#include <gtk/gtk.h>

// The About window, opened (or brought forward) over the main window;
// null while it is not open.
GtkWidget* AboutWindow();

extern "C" {
int on_AboutItem_activate(GtkWidget* widget, gpointer data);
}

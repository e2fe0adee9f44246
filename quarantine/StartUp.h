// The quarantine's part of start-up, once the settings are read and the
// per-user tree exists.
#pragma once

#include <gtk/gtk.h>

namespace quarantine {

// Opens the user's store and puts in order a change that a crash cut
// short. What recovery did is listed in a window of its own over
// `parent`; a store that cannot be used is said on the status bar
// `statusbar` (either may be null). Nothing shows when all was in order.
// Returns the window listing the notes, or null when there was none.
GtkWidget* StartUpQuarantine(GtkWidget* parent, GtkWidget* statusbar);

}  // namespace quarantine

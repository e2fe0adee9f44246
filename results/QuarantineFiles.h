// The Quarantine action of the results: the files of the ticked top-level
// rows are moved into the user's quarantine. Their rows stay, unticked,
// with the status "moved to quarantine"; a file that cannot be moved
// keeps its row, ticked, with the reason as its status.
#pragma once

#include <gtk/gtk.h>

#include <string>

// The status of a row whose file is in the quarantine (translated).
std::string QuarantinedStatus();

struct QuarantineOutcome {
  unsigned moved = 0;
  unsigned kept = 0;       // could not be moved; the reason is in the row
  bool cancelled = false;  // the user stopped it; the rest was not tried
  bool noStore = false;    // the quarantine cannot be used; nothing tried
};

// Moves the ticked rows' files, the main loop running while a large one
// is copied. The counts follow the rows that were unticked.
QuarantineOutcome QuarantineTickedFiles();

extern "C" {
int on_QuarantineButton_clicked(GtkWidget* widget, gpointer data);
}

// The question "Delete files" asks before anything goes: how many files,
// whether a container goes whole, and whether to quarantine them (the
// default), delete them for good, or do nothing.
#pragma once

#include <gtk/gtk.h>

#include <string>

// What the ticked top-level rows stand for.
struct TickedFiles {
  unsigned files = 0;
  // Rows with rows under them: archives, mails and other containers, of
  // which the whole file goes, not only the member found.
  unsigned containers = 0;
  // The first ticked row's name, as the tree holds it (raw bytes).
  std::string first;
};
TickedFiles CountTickedFiles();

enum class DeleteAnswer { kCancel, kQuarantine, kDeletePermanently };

// The dialog's responses, for whoever answers it (tests, too).
inline constexpr gint kAnswerQuarantine = 1;
inline constexpr gint kAnswerDeletePermanently = 2;

// Asks, over `parent`'s window. With "Do not ask again" ticked (which
// leaves Delete permanently and Cancel), a permanent answer also turns
// the question off in the program's settings.
DeleteAnswer AskHowToDelete(GtkWidget* parent, const TickedFiles& ticked);

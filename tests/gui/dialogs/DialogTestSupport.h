// Answering the program's modal dialogs from inside their run, the way a
// user would: wait until the dialog shows what is expected, then act.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "tests/support/Files.h"

namespace dialogstest {

// When the next modal dialog is up, waits until `ready(dialog)` holds and
// then calls `act(dialog)`. Gives up after a deadline: the test fails and
// the dialog is answered with GTK_RESPONSE_NONE so the run cannot hang.
void WhenReady(std::function<bool(GtkDialog*)> ready, std::function<void(GtkDialog*)> act);

// Shortcuts for the usual answers.
void ClickResponse(GtkDialog* dialog, gint response);  // the button of that response
void CloseWindow(GtkDialog* dialog);                   // as the window manager does

// The chooser's current file name ("" when none).
std::string ChooserFile(GtkDialog* dialog);
std::string ChooserFolder(GtkDialog* dialog);

// The first text entry inside `widget`.
GtkEntry* FindEntry(GtkWidget* widget);

// A fresh folder under /tmp, removed by the destructor, with quick ways to
// put the files and folders into it that the choosers are to show.
class TempDir : public testsupport::TempDir {
 public:
  // A file `name` in the folder with `content`; its path.
  std::string File(const std::string& name, const std::string& content = "x") const;
  // A folder `name` in the folder; its path.
  std::string Folder(const std::string& name) const;
};

}  // namespace dialogstest

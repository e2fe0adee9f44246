// Small helpers shared by the GUI tests.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "config/Installation.h"

namespace guitest {

// What the program sees of its installation in a GUI test: the installed
// programs, and the interface files and icons of the source tree. Every
// test binary starts so (its main calls it).
void ResetInstallation();
// Changes the programs, data folders or start delay the program sees, for
// this test binary from now on.
void ChangeInstallation(const std::function<void(Installation&)>& change);

// Runs the main loop until nothing is pending.
void Drain();

// Runs the main loop until `done` is true or `timeout` passes; returns done().
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The interface file `name` of the source tree (data/glade/name).
std::string GladeFile(const std::string& name);

// Closes `window` as its frame's close button does: the window manager's
// delete event.
void CloseWithFrame(GtkWidget* window);

// Answers the next modal dialog: from a timeout callback, finds the newest
// visible GtkDialog and calls `answer` with it (which typically sets a file
// name and calls gtk_dialog_response).
void AnswerNextDialog(std::function<void(GtkDialog*)> answer);

// Answers the next file chooser: with `path` through its OK button once the
// chooser has taken the name over (a save chooser gets the folder and the
// name), or through its Cancel button when `path` is empty.
void AnswerChooser(const std::string& path);

// The state of a toggle button and the text of an entry.
bool Active(GtkWidget* toggle);
std::string EntryText(GtkWidget* entry);
// The text a status bar shows.
std::string StatusBarText(GtkWidget* status_bar);

// The strings of `column` of the top-level rows of `model`.
std::vector<std::string> ColumnTexts(GtkTreeModel* model, int column);

// A tree of (ticked, name, status) rows as text: "x|name|status" per row
// ("-|" when not ticked), children indented by two blanks each, " [+]" after a row that has
// children; two models of the same rows give the same text.
std::string Outline(GtkTreeModel* model);

// What the text cell of the first column of `view` shows for every row,
// nested rows after their parent, each laid out as a redraw lays it out
// (text that is not UTF-8 makes Pango warn, fatally in these tests).
std::vector<std::string> ShownTexts(GtkTreeView* view);

}  // namespace guitest

// Messages over one of the program's windows, waited for: what went wrong
// or what is asked in one line, the details below it, and a title that is
// also the name assistive technologies give the window (GTK names every
// message by its kind alone, "Question" or "Error", which tells a screen
// reader nothing).
#pragma once

#include <gtk/gtk.h>

#include <string>

// A modal message over `parent`'s window (any widget of it; null: none),
// without buttons yet, for the caller to run and destroy. `details` may
// hold any bytes: what is not UTF-8 is shown replaced; empty: none.
GtkWidget* NewMessage(GtkWidget* parent, GtkMessageType type, const std::string& title,
                      const std::string& headline, const std::string& details);

// Runs a message with a Close button.
void Notice(GtkWidget* parent, GtkMessageType type, const std::string& headline,
            const std::string& details);

// Asks with `keep` (Cancel when null) and `action` (labels with a
// mnemonic); true when the user chose `action`. `actionFirst`: `action` is
// the default answer, else `keep` is.
bool Confirm(GtkWidget* parent, GtkMessageType type, const std::string& title,
             const std::string& headline, const std::string& details, const std::string& action,
             bool actionFirst, const char* keep = nullptr);

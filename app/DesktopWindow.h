// The main window as the desktop sees it: it comes back with the size and
// the pane position the user left it with, and takes files and folders
// dropped anywhere on it as scan targets.
#pragma once

#include <glade/glade.h>

#include <string>

// After the window's parts are up (Init): gives the window its remembered
// size and pane position, notes their changes from now on, makes the whole
// window a drop target and hands it to the desktop session.
void DesktopWindowInit(GladeXML* xml);

// Writes the size and pane position noted since into the program's
// settings, if they changed. False, with `*problem` saying why, when the
// settings file cannot be written.
bool SaveWindowLayout(std::string* problem);

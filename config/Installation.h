// Where the programs and data files that the program uses are, and the
// few delays of its own (a scan's child's wait before it starts the
// scanner, how long the updater window shows a result). Filled from the
// configure-time installation paths; the program never changes it. Tests
// point it, in one place, at the source tree's data and at programs of
// their own build.
#pragma once

#include <string>

struct Installation {
  std::string scanner;              // the scanner executable
  std::string updater;              // the updater executable
  std::string browser;              // the documentation and web browser
  std::string mail;                 // the mail program of the support page
  std::string sendPr;               // send-pr
  std::string gladeDir;             // the *.glade interface files
  std::string iconDir;              // the *.xpm icons
  long scannerStartDelayMs = 1000;  // the child's wait before the scanner
  // How long the updater window shows a result that is no failure before
  // it closes.
  unsigned updaterResultShowMs = 5000;

  // gladeDir + "/" + `file` ("FileChooserDialog.glade").
  std::string GladeFile(const char* file) const;
  // iconDir followed by `image`, which begins with "/" ("/tar.xpm").
  std::string IconFile(const char* image) const;
};

// The installation's own values.
Installation InstalledPrograms();

// The values in force: InstalledPrograms() unless changed.
const Installation& TheInstallation();
void SetInstallation(const Installation& installation);

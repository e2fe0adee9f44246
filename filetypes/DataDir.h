// Where the program reads its installed data files from: the icons and the
// interface descriptions of its dialogs.
//
// Installed, both live together in paths::DataDir. The directories are kept
// settable rather than fixed so that the GUI tests can load the very files
// of the source tree (data/icons and data/glade, two folders there) without
// installing them; the program itself never changes them.
#pragma once

#include <string>

namespace datadir {

// The directory that holds the *.xpm icons; paths::DataDir by default.
const std::string& IconDir();
void SetIconDir(const std::string& dir);

// The directory that holds the *.glade interface descriptions;
// paths::DataDir by default.
const std::string& GladeDir();
void SetGladeDir(const std::string& dir);

// IconDir() followed by `image`, which begins with "/" ("/tar.xpm").
std::string IconPath(const char* image);

// GladeDir() + "/" + `file` ("FileChooserDialog.glade").
std::string GladePath(const char* file);

}  // namespace datadir

// vt-bench-app: the program, reading its interface files and icons from
// the source tree (a build with the real root has nothing installed under
// /usr/share); everything else is the program's own start-up.
#include <string>

#include "app/MainWindow.h"
#include "filetypes/DataDir.h"

int main(int argc, char** argv) {
  datadir::SetGladeDir(std::string(VT_SOURCE_DATA_DIR) + "/glade");
  datadir::SetIconDir(std::string(VT_SOURCE_DATA_DIR) + "/icons");
  return VtMain(argc, argv);
}

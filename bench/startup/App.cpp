// vt-bench-app: the program, reading its interface files and icons from
// the source tree (a build with the real root has nothing installed under
// /usr/share); everything else is the program's own start-up.
#include <string>

#include "app/MainWindow.h"
#include "config/Installation.h"

int main(int argc, char** argv) {
  Installation installation = InstalledPrograms();
  installation.gladeDir = std::string(VT_SOURCE_DATA_DIR) + "/glade";
  installation.iconDir = std::string(VT_SOURCE_DATA_DIR) + "/icons";
  SetInstallation(installation);
  return VtMain(argc, argv);
}

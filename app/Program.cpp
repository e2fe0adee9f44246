// The program's run from the first line of main() to its exit status.
#include <glib/gi18n-lib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/MainWindow.h"
#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "config/Installation.h"
#include "filetypes/FileType.h"
#include "filetypes/StockIcon.h"
#include "widgets/Shell.h"
#include "workspace/PrivateBase.h"

namespace {

// Does nothing: see VtMain.
void FileSizeLimitReached(int) {}

// The icon factory and the file-type table live exactly as long as the
// main loop; the table goes first, it uses the factory's icons.
void RunMainLoop(const VtGladeInit& main_window) {
  VtIconFactory factory;
  VtStockIcon::factory = &factory;
  {
    VtFileTypeInit types;
    file_type = &types;
    Init(main_window);
    gtk_main();
    file_type = nullptr;
  }
  VtStockIcon::factory = nullptr;
}

const char* BaseFaultText(workspace::BaseFault fault, int error) {
  switch (fault) {
    case workspace::BaseFault::kCannotExamine:
      return g_strerror(error);
    case workspace::BaseFault::kNotAFolder:
      return _("it is not a folder");
    case workspace::BaseFault::kOthersFolder:
      return _("it belongs to another user");
    case workspace::BaseFault::kOthersCanWrite:
      return _("other users can write to it");
    case workspace::BaseFault::kNone:
      break;
  }
  return "";
}

}  // namespace

int VtMain(int argc, char** argv) {
  GetTextInit();
  // Past a file size limit a write then fails (EFBIG) like one on a full
  // disk, and the save that made it reports false and keeps the old file;
  // by default the signal would end the program instead. A handler rather
  // than SIG_IGN, so that the programs started from here do not inherit it.
  signal_set(SIGXFSZ, FileSizeLimitReached);
  // Relative paths in the scanner's report and the default targets are
  // taken under the working directory; without it they stay relative to
  // wherever the program was started.
  const int moved = chdir(paths::WorkDir);
  static_cast<void>(moved);
  // A per-user folder that someone else controls would hand them the
  // settings, and with them the commands the program runs.
  const std::string base = getMainConf().GetValueS("GUI_GUIBaseDir");
  int error = 0;
  const workspace::BaseFault fault = workspace::CheckPerUserBase(base, &error);
  if (fault != workspace::BaseFault::kNone) {
    std::fprintf(stderr,
                 _("VantorGUI_Unix: HOME is not set, and %s cannot hold your settings: %s. "
                   "Set HOME and start again.\n"),
                 base.c_str(), BaseFaultText(fault, error));
    return 1;
  }
  gtk_init(&argc, &argv);
  const std::string description = TheInstallation().GladeFile("VantorScannerMainWindow.glade");
  VtGladeInit main_window(description.c_str());
  // Without its window the program could only wait for ever.
  if (!main_window.xml) {
    std::fprintf(stderr, _("VantorGUI_Unix: cannot load the main window from %s\n"),
                 description.c_str());
    return 1;
  }
  RunMainLoop(main_window);
  return 0;
}

// The program's run from the first line of main() to its exit status.
#include <glib/gi18n-lib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/DesktopSession.h"
#include "app/DesktopWindow.h"
#include "app/MainWindow.h"
#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "config/Installation.h"
#include "desktop/CommandLine.h"
#include "desktop/Notification.h"
#include "desktop/SingleInstance.h"
#include "desktop/UserActions.h"
#include "filetypes/FileType.h"
#include "filetypes/StockIcon.h"
#include "widgets/Shell.h"
#include "workspace/PrivateBase.h"

namespace {

// Does nothing: see VtMain.
void FileSizeLimitReached(int) {}

// The program's icon in the desktop's icon theme, as its menu entry names it.
constexpr char kProgramIcon[] = "vantorgui";

// The icon factory and the file-type table live exactly as long as the
// main loop; the table goes first, it uses the factory's icons. The end of
// a run is told through `notifier` while the window is not the active one.
void RunMainLoop(const VtGladeInit& main_window, desktop::Notifier& notifier) {
  VtIconFactory factory;
  VtStockIcon::factory = &factory;
  {
    VtFileTypeInit types;
    file_type = &types;
    Init(main_window);
    TheDesktopSession().SetNotifier(&notifier);
    DesktopWindowInit(main_window.xml);
    gtk_main();
    TheDesktopSession().SetNotifier(nullptr);
    file_type = nullptr;
  }
  VtStockIcon::factory = nullptr;
  // With the window gone there is nobody to tell that its size could not
  // be kept, and nothing of the user's work is lost with it.
  SaveWindowLayout(nullptr);
}

// The folder the program was started in, before it moves to its own:
// relative paths on its command line are the caller's. Spelled as the
// caller's shell spells it (through a link) when that names the same
// folder. "" when it cannot be told (a folder removed since): such paths
// then count as missing.
std::string CallerFolder() {
  std::unique_ptr<char, decltype(&std::free)> real(getcwd(nullptr, 0), &std::free);
  if (!real) return std::string();
  const char* pwd = g_getenv("PWD");
  struct stat here;
  struct stat named;
  if (pwd && pwd[0] == '/' && stat(".", &here) == 0 && stat(pwd, &named) == 0 &&
      here.st_dev == named.st_dev && here.st_ino == named.st_ino)
    return pwd;
  return real.get();
}

void PrintTexts(const std::string& output, const std::string& error) {
  if (!output.empty()) g_print("%s", output.c_str());
  if (!error.empty()) g_printerr("%s", error.c_str());
}

}  // namespace

int VtMain(int argc, char** argv) {
  GetTextInit();
  // The toolkit's own options (--display, ...) are parsed with ours, so
  // that they are never taken for paths; it opens the display later.
  const desktop::CommandLine line = desktop::ParseCommandLine(
      argc, const_cast<const char* const*>(argv), CallerFolder(), gtk_get_option_group(FALSE));
  if (line.exit) {
    PrintTexts(line.output, line.error);
    return line.exit_status;
  }
  if (line.add_file_manager_actions) {
    std::string output;
    std::string error;
    const int status =
        desktop::AddFileManagerActions(desktop::CurrentUserActionPaths(), &output, &error);
    PrintTexts(output, error);
    return status;
  }
  PrintTexts(std::string(), desktop::MissingPathsMessage(line));
  // A second start hands its command line to the window already open and
  // ends; the window hears of its own command line from the main loop.
  desktop::SingleInstance instance(desktop::ApplicationIdFor(paths::Root));
  int handed_over = 0;
  if (instance.Start(
          line, [](const desktop::CommandLine& given) { TheDesktopSession().Take(given); },
          &handed_over) == desktop::SingleInstance::Role::kHandedOver)
    return handed_over;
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
                 base.c_str(), workspace::BaseFaultReason(fault, error));
    return 1;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = gdk_get_display_arg_name();
    if (!display) display = g_getenv("DISPLAY");
    if (display && *display)
      std::fprintf(stderr, _("VantorGUI_Unix: cannot open the display %s\n"), display);
    else
      std::fprintf(stderr, _("VantorGUI_Unix: no display to open: DISPLAY is not set\n"));
    return 1;
  }
  // Every window carries the program's icon (a task bar shows it beside
  // the title). The icons of a private root lie where the desktop does not
  // look for icons.
  if (paths::Root[0] != '\0')
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), paths::IconDir);
  gtk_window_set_default_icon_name(kProgramIcon);
  const std::string description = TheInstallation().GladeFile("VantorScannerMainWindow.glade");
  VtGladeInit main_window(description.c_str());
  // Without its window the program could only wait for ever.
  if (!main_window.xml) {
    std::fprintf(stderr, _("VantorGUI_Unix: cannot load the main window from %s\n"),
                 description.c_str());
    return 1;
  }
  desktop::Notifier notifier(instance.Connection());
  RunMainLoop(main_window, notifier);
  return 0;
}

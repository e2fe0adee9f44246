#include "app/HelpMenu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/InstallPaths.h"
#include "app/StartControls.h"
#include "config/ShellQuote.h"

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string DocumentationCommand(const std::string& browser, const std::string& document) {
  const std::string program = IsExecutableFile(browser) ? browser : "xdg-open";
  return ShellQuote::WordIfNeeded(program) + " " + ShellQuote::WordIfNeeded(document) + "&";
}

// The browser's own messages are all the user gets if it cannot start.
int on_ContentsItem_activate(GtkWidget*, gpointer) {
  const std::string command =
      DocumentationCommand(paths::Browser, std::string(paths::DocDir) + "en/index.html");
  const int status = std::system(command.c_str());
  static_cast<void>(status);
  return 0;
}

/*
 * Builds the background shell command that opens a document, and runs it for the Contents item on
 * the English index page under the documentation folder.
 */
#include "app/HelpMenu.h"

#include <cstdlib>

#include "app/StartControls.h"
#include "config/InstallPaths.h"
#include "config/Installation.h"
#include "config/ShellQuote.h"
#include "options/ExternalPrograms.h"

std::string DocumentationCommand(const std::string& browser, const std::string& document) {
  const std::string program = options::BrowserOrOpener(browser);
  // The "&" stays outside the quoted words so that the shell reads it as its operator; std::system
  // would otherwise block the interface until the browser closed.
  return ShellQuote::WordIfNeeded(program) + " " + ShellQuote::WordIfNeeded(document) + "&";
}

// The browser's own messages are all the user gets if it cannot start.
int on_ContentsItem_activate(GtkWidget*, gpointer) {
  const std::string command =
      DocumentationCommand(TheInstallation().browser, std::string(paths::DocDir) + "en/index.html");
  const int status = std::system(command.c_str());
  static_cast<void>(status);
  return 0;
}

// The updater of the ClamAV engine, installed as /opt/vantor/updater:
// brings the user's own ClamAV databases up to date with freshclam (see
// fetch/Update.h and the README beside this folder).
//
//   updater [--sources=FILE]
//
// The updater window runs it without arguments; --sources names another
// update sources file than the installation's.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <glib/gi18n-lib.h>

#include "config/InstallPaths.h"
#include "fetch/Stop.h"
#include "fetch/Update.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  bindtextdomain(GETTEXT_PACKAGE, paths::LocaleDir);
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");

  vtupdate::UpdateOptions options;
  options.sources = VT_UPDATE_SOURCES;
  options.freshclam = VT_FRESHCLAM;
  options.freshclamConf = VT_FRESHCLAM_CONF;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.compare(0, 10, "--sources=") == 0 && a.size() > 10) {
      options.sources = a.substr(10);
    } else if (a == "--version") {
      std::printf("updater %s (ClamAV engine of VantorGUI_Unix)\n", VT_ENGINE_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, _("usage: %s [--sources=FILE]\n"), argv[0]);
      return a == "--help" ? 0 : 2;
    }
  }
  if (!vtupdate::InstallStop()) {
    std::fprintf(stderr, "updater: %s\n", std::strerror(errno));
    return vtupdate::kFailed;
  }
  return vtupdate::RunUpdate(options);
}

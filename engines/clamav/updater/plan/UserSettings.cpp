/*
 * Copies what a run needs from the user's settings file into a plain struct. Three checks come
 * first, each with its own message: the per-user folder, the presence of the file, and reading it.
 * `out` is filled after the last of them, so a failure leaves it as it was.
 */
#include "plan/UserSettings.h"

#include <sys/stat.h>

#include <glib/gi18n-lib.h>

#include <cstring>

#include "config/ConfHolder.h"
#include "plan/Texts.h"
#include "workspace/PrivateBase.h"

namespace vtupdate {

bool ReadUserSettings(UserSettings* out, std::string* error) {
  ConfHolder conf;
  // Asked before ReadIniFile, so the folder that is checked does not depend on what the user's
  // file says.
  const std::string base = conf.GetValueS("GUI_GUIBaseDir");
  int code = 0;
  if (workspace::CheckPerUserBase(base, &code) != workspace::BaseFault::kNone) {
    *error = Printf(_("the per-user folder %s cannot be used safely"), base.c_str());
    return false;
  }
  const std::string file = conf.GetMyVantorIniFile();
  struct stat st;
  if (stat(file.c_str(), &st) != 0) {
    *error = Printf(_("there is no settings file %s: start VantorGUI_Unix once, it makes your "
                      "workspace"),
                    file.c_str());
    return false;
  }
  if (!conf.ReadIniFile(file)) {
    *error = Printf(_("the settings file %s cannot be read"), file.c_str());
    return false;
  }
  out->file = file;
  out->databaseFolder = conf.GetValueS("GUI_MyBasePath");
  // Stops at one character so that "/" stays the root; "/srv/db//" becomes "/srv/db".
  while (out->databaseFolder.size() > 1 && out->databaseFolder.back() == '/') {
    out->databaseFolder.pop_back();
  }
  out->logFile = conf.GetValueS("UD_LogFileName");
  out->timeout = conf.GetValueI("UD_Timeout");
  out->proxyLogin = conf.GetValueS("UD_ProxyLogin");
  out->proxyPassword = conf.GetValueS("UD_ProxyPassword");
  const auto& bases = conf.GetValueV("VirusBase");
  out->virusBases.assign(bases.begin(), bases.end());
  const auto& system = conf.GetValueV("GUI_OrigVirusBase");
  out->systemMasks.assign(system.begin(), system.end());
  return true;
}

}  // namespace vtupdate

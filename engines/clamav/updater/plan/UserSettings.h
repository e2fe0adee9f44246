// What a run takes from the user's settings file (~/.vantor/vantor.ini),
// the file the program keeps; the updater only reads it.
#pragma once

#include <string>
#include <vector>

namespace vtupdate {

struct UserSettings {
  std::string file;
  std::string databaseFolder;            // GUI_MyBasePath: the user's own databases
  std::string logFile;                   // UD_LogFileName
  int timeout = 0;                       // UD_Timeout, seconds
  std::string proxyLogin;                // UD_ProxyLogin
  std::string proxyPassword;             // UD_ProxyPassword
  std::vector<std::string> virusBases;   // VirusBase: what the scanner loads
  std::vector<std::string> systemMasks;  // GUI_OrigVirusBase: the system's databases
};

// False, with `error` saying why for the user, when there is no settings
// file or it cannot be read, or the per-user folder is not fit to be used
// (see workspace/PrivateBase.h): the updater works for a workspace that
// the program has made.
bool ReadUserSettings(UserSettings* out, std::string* error);

}  // namespace vtupdate

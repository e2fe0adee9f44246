// Forwards the data folder lookup to the installation (config/Installation.h)
// for the code that still names it here.
#pragma once

#include <string>

#include "config/Installation.h"

namespace datadir {

inline std::string GladePath(const char* file) {
  return TheInstallation().GladeFile(file);
}

inline void SetGladeDir(const std::string& dir) {
  Installation installation = TheInstallation();
  installation.gladeDir = dir;
  SetInstallation(installation);
}

inline void SetIconDir(const std::string& dir) {
  Installation installation = TheInstallation();
  installation.iconDir = dir;
  SetInstallation(installation);
}

}  // namespace datadir

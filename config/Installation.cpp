/*
 * Keeps one process-wide record of program and data paths, filled from the installation constants
 * on first use and overwritten in place by SetInstallation, so references from TheInstallation see
 * the change.
 */
#include "config/Installation.h"

#include "config/InstallPaths.h"

namespace {

Installation& Current() {
  static Installation current = InstalledPrograms();
  return current;
}

}  // namespace

// A null name counts as empty, since appending a null pointer to a string is undefined.
std::string Installation::GladeFile(const char* file) const {
  return gladeDir + "/" + (file ? file : "");
}

std::string Installation::IconFile(const char* image) const {
  return iconDir + (image ? image : "");
}

Installation InstalledPrograms() {
  Installation installed;
  installed.scanner = paths::ScannerProgram;
  installed.updater = paths::UpdaterProgram;
  installed.browser = paths::Browser;
  installed.mail = paths::MailProgram;
  installed.sendPr = paths::SendPrProgram;
  installed.gladeDir = paths::DataDir;
  installed.iconDir = paths::DataDir;
  return installed;
}

const Installation& TheInstallation() {
  return Current();
}

void SetInstallation(const Installation& installation) {
  Current() = installation;
}

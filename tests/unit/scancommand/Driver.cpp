// vantor-scan as the tests run it: the command itself, with the stand-in
// scanner of this build as the installation's scanner. Everything else is
// the installed command's code.
#include <cstdlib>

#include "cli/ScanCommand.h"
#include "config/Installation.h"

int main(int argc, char** argv) {
  Installation installation = InstalledPrograms();
  const char* scanner = std::getenv("VT_TEST_SCANNER");
  installation.scanner = scanner ? scanner : VT_STANDIN_SCANNER;
  // The window waits a second before the scanner starts; the tests need not.
  const char* delay = std::getenv("VT_TEST_START_DELAY_MS");
  installation.scannerStartDelayMs = delay ? std::atol(delay) : 0;
  SetInstallation(installation);
  return scancommand::VantorScanMain(argc, argv);
}

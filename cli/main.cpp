/*
 * Starts the scan command and returns its result as exit status.
 */
#include "cli/ScanCommand.h"

int main(int argc, char** argv) {
  return scancommand::VantorScanMain(argc, argv);
}

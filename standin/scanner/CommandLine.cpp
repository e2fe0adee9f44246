/*
 * Checks the arguments against one fixed order of mode, list file and configuration file, and
 * copies the parts into the caller's struct.
 */
#include "scanner/CommandLine.h"

#include <cstring>

namespace standin {

const char kUsage[] =
    "usage: vantor -fl|-cu -@+LISTFILE -ini=CONFFILE\n"
    "  -fl          scan the objects named in LISTFILE and act as CONFFILE says\n"
    "  -cu          cure run: cure what can be cured in the objects of LISTFILE\n"
    "  -@+LISTFILE  the objects to scan, one path a line\n"
    "  -ini=FILE    the configuration to scan with\n";

bool ParseCommandLine(int argc, char** argv, CommandLine* out) {
  if (argc != 4) return false;
  if (std::strcmp(argv[1], "-fl") == 0) {
    out->cure = false;
  } else if (std::strcmp(argv[1], "-cu") == 0) {
    out->cure = true;
  } else {
    return false;
  }
  // The prefix test runs first, so index 3 is at worst the terminator. "-@+/tmp/l" makes listFile
  // "/tmp/l".
  if (std::strncmp(argv[2], "-@+", 3) != 0 || argv[2][3] == '\0') return false;
  if (std::strncmp(argv[3], "-ini=", 5) != 0 || argv[3][5] == '\0') return false;
  out->listFile = argv[2] + 3;
  out->configFile = argv[3] + 5;
  return true;
}

}  // namespace standin

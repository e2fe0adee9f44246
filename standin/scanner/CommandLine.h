// The scanner's command line: a mode, the list file and the configuration
// file, exactly as the program passes them:
//   vantor -fl|-cu -@+LISTFILE -ini=CONFFILE
#pragma once

#include <string>

namespace standin {

struct CommandLine {
  bool cure = false;
  std::string listFile;
  std::string configFile;
};

// False for anything but the form above (other options, missing or empty
// file names, extra arguments).
bool ParseCommandLine(int argc, char** argv, CommandLine* out);

extern const char kUsage[];

}  // namespace standin

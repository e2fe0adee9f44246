// The command line the program starts its scanner with:
//   vantor -fl|-cu -@+LISTFILE -ini=CONFFILE
#pragma once

#include <string>
#include <vector>

namespace vtclam {

struct Invocation {
  bool cureRun = false;
  std::string listFile;
  std::string confFile;
};

// False for anything but exactly that form.
bool ParseInvocation(int argc, const char* const* argv, Invocation* out);

// The targets of a list file: one a line, a trailing "\r" dropped, empty
// lines skipped. False when the file cannot be read.
bool ReadTargets(const std::string& listFile, std::vector<std::string>* targets);

extern const char kUsageText[];

}  // namespace vtclam

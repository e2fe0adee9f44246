/*
 * Reads the scanner's two inputs: the fixed command line, and the list file that it names.
 */
#include "core/CommandLine.h"

#include <cstring>
#include <fstream>

namespace vtclam {

const char kUsageText[] =
    "usage: vantor -fl|-cu -@+LISTFILE -ini=CONFFILE\n"
    "  -fl          scan the objects that LISTFILE names, acting as CONFFILE says\n"
    "  -cu          cure run: act on the objects of LISTFILE as on findings to cure\n"
    "  -@+LISTFILE  the objects, one path a line\n"
    "  -ini=FILE    the scanner configuration (its VirusBase names the ClamAV databases)\n";

namespace {

// The value of `arg` after `prefix`, or null when `arg` is not of that
// form or the value is empty.
const char* ValueAfter(const char* arg, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(arg, prefix, n) != 0 || arg[n] == '\0') return nullptr;
  return arg + n;
}

}  // namespace

// The count of four includes the program's name. `*out` is written only after every argument has
// passed, so a refused command line leaves it as it was.
bool ParseInvocation(int argc, const char* const* argv, Invocation* out) {
  if (argc != 4) return false;
  const std::string mode = argv[1];
  if (mode != "-fl" && mode != "-cu") return false;
  const char* list = ValueAfter(argv[2], "-@+");
  const char* conf = ValueAfter(argv[3], "-ini=");
  if (!list || !conf) return false;
  out->cureRun = mode == "-cu";
  out->listFile = list;
  out->confFile = conf;
  return true;
}

// Appends to `*targets` without clearing it; after a read error it may already hold some lines.
bool ReadTargets(const std::string& listFile, std::vector<std::string>* targets) {
  std::ifstream in(listFile, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) targets->push_back(line);
  }
  // The loop also ends at a normal end of file, so only bad(), a real read error, counts as
  // failure.
  return !in.bad();
}

}  // namespace vtclam

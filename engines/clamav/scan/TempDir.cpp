#include "scan/TempDir.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace vtclam {
namespace {

// A folder we may make ours in: a folder we can write to. $XDG_RUNTIME_DIR
// must also be our own and private, as the base directory rules ask.
bool Usable(const std::string& dir, bool mustBePrivate) {
  struct stat st;
  if (dir.empty() || dir[0] != '/' || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return false;
  if (mustBePrivate && (st.st_uid != geteuid() || (st.st_mode & 077) != 0)) return false;
  return access(dir.c_str(), W_OK | X_OK) == 0;
}

std::vector<std::string> Candidates(const TempPlaces& places, const std::string& configured) {
  std::vector<std::string> out;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && Usable(runtime, true)) out.push_back(runtime);
  if (Usable(places.sharedMemory, false)) out.push_back(places.sharedMemory);
  if (Usable(configured, false)) out.push_back(configured);
  if (Usable(places.lastResort, false)) out.push_back(places.lastResort);
  return out;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

}  // namespace

bool TempDir::Make(const std::string& configured) {
  for (std::string base : Candidates(places_, configured)) {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string name = base + "/vantor-clamav.XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (mkdtemp(name.data())) {
      path_ = name;
      return true;
    }
  }
  return false;
}

void TempDir::Remove() {
  if (path_.empty()) return;
  nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  path_.clear();
}

}  // namespace vtclam

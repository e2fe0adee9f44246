/*
 * Expands file masks into a list of base files and reads a version string out of a text file. The
 * two functions share no state, and a folder or file that cannot be opened shortens the list or
 * yields the fallback instead of an error.
 */
#include "scanner/Bases.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <utility>

namespace standin {

std::vector<std::string> BaseFiles(const std::vector<std::string>& masks) {
  std::vector<std::string> files;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& mask : masks) {
    const std::size_t slash = mask.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string dir = slash == 0 ? "/" : mask.substr(0, slash);
    const std::string pattern = mask.substr(slash + 1);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) continue;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
      // A dot file counts only if the pattern spells out the leading dot, so "*" passes over "."
      // and hidden files.
      if (e->d_name[0] == '.' && fnmatch(pattern.c_str(), e->d_name, FNM_PERIOD) != 0) continue;
      if (fnmatch(pattern.c_str(), e->d_name, 0) == 0) names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string file = (dir == "/" ? std::string() : dir) + "/" + name;
      struct stat st;
      if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      // Device and inode identify a file, so overlapping masks or two links to one file add it
      // once, under the first path reached.
      if (seen.emplace(st.st_dev, st.st_ino).second) files.push_back(file);
    }
  }
  return files;
}

std::string EngineVersion(const std::string& enginePath) {
  std::ifstream in(enginePath);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 8, "version=") == 0 && line.size() > 8) return line.substr(8);
  }
  return "unknown";
}

}  // namespace standin

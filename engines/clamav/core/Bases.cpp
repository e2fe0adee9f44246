/*
 * Turns the configured masks into the list of database files to load. ResolveBases lists the
 * folder of each mask, keeps the regular files whose extension and name fit, and files them in a
 * map under one key per database. When a key comes up twice, Newer decides which copy stays, using
 * the version that SignedVersion reads from the file or else the modification time. The survivors
 * are then put back into the order in which they were found.
 */
#include "core/Bases.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

namespace vtclam {
namespace {

constexpr const char* kExtensions[] = {
    "cvd", "cld", "cud", "hdb", "hsb",  "hdu", "hsu",  "mdb",  "msb", "mdu", "msu",
    "ndb", "ndu", "ldb", "ldu", "idb",  "cdb", "crb",  "cbc",  "pdb", "gdb", "wdb",
    "ftm", "fp",  "sfp", "ign", "ign2", "yar", "yara", "pwdb", "cat", "crt", "imp",
};

// Changes ASCII letters alone, so the result does not depend on the locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// The part after the last dot: "daily.cvd" gives "cvd". A name whose only dot comes first, such as
// ".cvd", has none.
std::string_view Extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool IsSigned(std::string_view name) {
  const std::string ext = Lower(Extension(name));
  return ext == "cvd" || ext == "cld" || ext == "cud";
}

struct Candidate {
  std::string path;
  long version = -1;
  struct timespec mtime {};
  std::size_t order = 0;
};

// Two copies equal in all three are not newer than each other, so the one found first stays. A
// signed copy with a readable header beats one without, whose version is -1.
bool Newer(const Candidate& a, const Candidate& b) {
  if (a.version != b.version) return a.version > b.version;
  if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec > b.mtime.tv_sec;
  return a.mtime.tv_nsec > b.mtime.tv_nsec;
}

}  // namespace

bool IsClamDatabaseName(std::string_view name) {
  const std::string ext = Lower(Extension(name));
  if (ext.empty()) return false;
  for (const char* e : kExtensions) {
    if (ext == e) return true;
  }
  return false;
}

long SignedVersion(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[512] = {};
  // A file shorter than the 512-byte header fails here and has no version.
  if (!in.read(header, sizeof header)) return -1;
  // "ClamAV-VDB:build time:version:signatures:functionality:md5:signature:builder:time"
  if (std::strncmp(header, "ClamAV-VDB:", 11) != 0) return -1;
  const char* field = header;
  // Skips the magic and the build time, each up to its colon, which leaves `field` at the version.
  // The search is bounded by the header's size, as the header has no terminating null.
  for (int i = 0; i < 2; ++i) {
    field = static_cast<const char*>(std::memchr(field, ':', header + sizeof header - field));
    if (!field) return -1;
    ++field;
  }
  char* end = nullptr;
  const long version = std::strtol(field, &end, 10);
  return end != field && *end == ':' ? version : -1;
}

std::vector<std::string> ResolveBases(const std::vector<std::string>& masks) {
  // The key of a database: signed ones by their name without extension
  // (daily.cvd and daily.cld are two forms of one), others by their name.
  std::map<std::string, Candidate> chosen;
  std::size_t order = 0;
  for (const std::string& mask : masks) {
    const std::size_t slash = mask.rfind('/');
    // A mask without a folder is skipped, not looked up in the current directory.
    if (slash == std::string::npos) continue;
    const std::string dir = slash == 0 ? "/" : mask.substr(0, slash);
    std::string pattern = mask.substr(slash + 1);
    bool anyBase = false;
    if (Lower(Extension(pattern)) == "vdb") {
      // Drops the four characters of ".vdb": "*.vdb" becomes "*", which is then matched against
      // names without their extension.
      pattern.resize(pattern.size() - 4);
      anyBase = true;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) continue;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == ".." || !IsClamDatabaseName(name)) continue;
      const std::string matched =
          anyBase ? name.substr(0, name.size() - Extension(name).size() - 1) : name;
      // With FNM_PERIOD a wildcard does not match a leading dot, so hidden files need a pattern
      // that spells the dot out.
      if (fnmatch(pattern.c_str(), matched.c_str(), FNM_PERIOD) == 0) names.push_back(name);
    }
    closedir(d);
    // readdir returns names in no fixed order; sorting makes the load order repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      Candidate c;
      c.path = (dir == "/" ? "" : dir) + "/" + name;
      struct stat st;
      // stat follows links, so a link to a regular file counts and a dangling one is dropped.
      if (stat(c.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      c.mtime = st.st_mtim;
      c.order = order++;
      std::string key = name;
      if (IsSigned(name)) {
        c.version = SignedVersion(c.path);
        // daily.cvd and daily.cld both become "daily.signed". That is no database extension, so
        // the key cannot equal the name of an unsigned file.
        key = name.substr(0, name.size() - 4) + ".signed";
      }
      auto it = chosen.find(key);
      if (it == chosen.end()) {
        chosen.emplace(key, c);
      } else if (Newer(c, it->second)) {
        // The newer copy takes over the place of the one it replaces.
        c.order = it->second.order;
        it->second = c;
      }
    }
  }
  std::vector<Candidate> list;
  for (auto& [key, c] : chosen) list.push_back(c);
  // The map iterates by key, so the order of finding has to be restored.
  std::sort(list.begin(), list.end(),
            [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
  std::vector<std::string> out;
  for (const Candidate& c : list) out.push_back(c.path);
  return out;
}

}  // namespace vtclam

#include "plan/Folder.h"

#include <dirent.h>

#include <cctype>

#include "core/Bases.h"

namespace vtupdate {

bool FileId::operator==(const FileId& o) const {
  return device == o.device && inode == o.inode && size == o.size &&
         mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
}

std::map<std::string, FileId> DatabaseFiles(const std::string& folder) {
  std::map<std::string, FileId> files;
  DIR* d = opendir(folder.c_str());
  if (!d) return files;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (!vtclam::IsClamDatabaseName(name)) continue;
    struct stat st;
    if (lstat((folder + "/" + name).c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    files[name] = FileId{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  }
  closedir(d);
  return files;
}

int ChangedDatabases(const std::map<std::string, FileId>& before,
                     const std::map<std::string, FileId>& after) {
  int changed = 0;
  for (const auto& [name, id] : after) {
    const auto old = before.find(name);
    if (old == before.end() || !(old->second == id)) ++changed;
  }
  return changed;
}

bool IsFreshclamTempName(const std::string& name) {
  if (name.size() != 14 || name.compare(0, 4, "tmp.") != 0) return false;
  for (std::size_t i = 4; i < name.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

}  // namespace vtupdate

// The database folder before and after a run: which databases a run
// replaced, and what of freshclam's is left over in it.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>

namespace vtupdate {

// What makes a file the same file: a database replaced by a new one (a
// download renamed over it, a link turned into a file) differs in it.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec mtime {};
  bool operator==(const FileId& o) const;
};

// The ClamAV databases of `folder` by name, each as itself (a link is not
// followed).
std::map<std::string, FileId> DatabaseFiles(const std::string& folder);

// How many databases of `after` are new or other files than in `before`.
int ChangedDatabases(const std::map<std::string, FileId>& before,
                     const std::map<std::string, FileId>& after);

// Whether `name` is a temporary folder freshclam makes in its database
// folder ("tmp." and ten hexadecimal digits) and removes at its end,
// unless it is killed first.
bool IsFreshclamTempName(const std::string& name);

}  // namespace vtupdate

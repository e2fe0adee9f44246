/*
 * Makes the per-user folder if needed when HOME is not set, then judges the entry by type, owner
 * and mode, stopping at the first fault; BaseFaultReason turns that fault into a message.
 */
#include "workspace/PrivateBase.h"

#include <glib.h>
#include <glib/gi18n-lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config/PerUserBase.h"

namespace workspace {

BaseFault CheckPerUserBase(const std::string& base, int* error) {
  if (HomeIsSet()) return BaseFault::kNone;
  // lstat of a name ending in "/" would follow a link: look at the entry.
  std::string dir = base;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat st;
  // EEXIST is let through to lstat, so an entry that was there before is judged by the checks
  // below just like a new one.
  if ((mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) || lstat(dir.c_str(), &st) != 0) {
    *error = errno;
    return BaseFault::kCannotExamine;
  }
  if (!S_ISDIR(st.st_mode)) return BaseFault::kNotAFolder;
  if (st.st_uid != geteuid()) return BaseFault::kOthersFolder;
  // Mode 0775 is refused for its group write bit, while 0755 passes.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return BaseFault::kOthersCanWrite;
  return BaseFault::kNone;
}

const char* BaseFaultReason(BaseFault fault, int error) {
  switch (fault) {
    case BaseFault::kCannotExamine:
      return g_strerror(error);
    case BaseFault::kNotAFolder:
      return _("it is not a folder");
    case BaseFault::kOthersFolder:
      return _("it belongs to another user");
    case BaseFault::kOthersCanWrite:
      return _("other users can write to it");
    case BaseFault::kNone:
      break;
  }
  return "";
}

}  // namespace workspace

/*
 * Makes, fills and removes a folder for one run, with the process id in its name so that a later
 * run can tell whose owner has ended. Make picks the parent, clears leftovers there and creates
 * the folder; Write builds on the path Make kept, so it needs a Make that succeeded. Remove
 * forgets the path, which makes a second call, such as the destructor's, do nothing.
 */
#include "fetch/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vtupdate {
namespace {

constexpr char kPrefix[] = "vantor-update-";

// A folder only we may enter, so that what we make there stays ours.
bool OursAlone(const std::string& dir) {
  struct stat st;
  // lstat refuses a link even if its target would pass. Mode 0700 is accepted, 0750 is not.
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

std::string Parent() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && OursAlone(runtime)) return runtime;
  return "/tmp";
}

// Folders of earlier runs whose process is gone: a run that was killed
// could not remove its own, and the proxy password is in it.
void RemoveLeftovers(const std::string& parent) {
  DIR* d = opendir(parent.c_str());
  if (!d) return;
  const std::size_t prefix = std::strlen(kPrefix);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix, kPrefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix, &end, 10);
    // "vantor-update-123.abcdef" gives 123 with `end` at the dot; names of another shape are left
    // alone.
    if (pid <= 0 || *end != '.') continue;
    // Signal 0 only probes. EPERM means that the process lives under another user, so ESRCH alone
    // counts as gone.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const std::string path = parent + "/" + name;
    if (OursAlone(path)) RemoveTree(path);
  }
  closedir(d);
}

}  // namespace

bool PrivateFolder::Make(std::string* error) {
  const std::string parent = Parent();
  RemoveLeftovers(parent);
  std::string name = parent + "/" + kPrefix + std::to_string(getpid()) + ".XXXXXX";
  // mkdtemp fills in the X's in place, so `name` is the real path afterwards.
  if (!mkdtemp(name.data())) {
    *error = std::strerror(errno);
    return false;
  }
  path_ = name;
  return true;
}

bool PrivateFolder::Write(const std::string& name, const std::string& content, std::string* error) {
  const std::string file = path_ + "/" + name;
  // O_EXCL below fails on an existing name, so the earlier file has to go first.
  unlink(file.c_str());
  const int fd =
      open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  while (ok && done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  if (!ok) *error = std::strerror(errno);
  // close can report a late write error; an error found earlier is kept instead.
  if (close(fd) != 0 && ok) {
    *error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

void PrivateFolder::Remove() {
  if (path_.empty()) return;
  RemoveTree(path_);
  path_.clear();
}

void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace vtupdate

#include "tests/support/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Tests make files that not even root may remove; this takes the
// attributes that forbid it away again. Links are never opened.
void LiftAttributes(int dirFd, const char* name) {
  const int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL))) {
    flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  close(fd);
}

// Removes `name` in the folder `dirFd`. Works relative to open folders, so
// that a tree deeper than PATH_MAX goes as well, and looks at every entry
// with lstat semantics, so that a link is removed and never followed.
void RemoveAt(int dirFd, const char* name) {
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) LiftAttributes(dirFd, name);
  if (!S_ISDIR(st.st_mode)) {
    unlinkat(dirFd, name, 0);
    return;
  }
  // A folder a test made unreadable or unwritable must be opened up before
  // it can be emptied. fstatat said folder, so chmod follows no link.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) fchmodat(dirFd, name, (st.st_mode & 07777) | S_IRWXU, 0);
  const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    // Names first, removals after: removing while reading may skip entries.
    std::vector<std::string> names;
    const int listFd = dup(fd);  // closedir closes the one it reads
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (dir) {
      while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
          names.push_back(e->d_name);
      }
      closedir(dir);
    } else if (listFd >= 0) {
      close(listFd);
    }
    for (const std::string& child : names) RemoveAt(fd, child.c_str());
    close(fd);
  }
  unlinkat(dirFd, name, AT_REMOVEDIR);
}

}  // namespace

TempDir::TempDir(const std::string& prefix, mode_t mode) {
  std::string name = "/tmp/" + prefix + ".XXXXXX";
  if (!mkdtemp(name.data()))
    throw std::runtime_error("mkdtemp " + name + ": " + std::strerror(errno));
  path_ = name;
  if (mode != 0700 && chmod(path_.c_str(), mode) != 0) {
    const int error = errno;
    RemoveTree(path_);
    throw std::runtime_error("chmod " + name + ": " + std::strerror(error));
  }
}

TempDir::~TempDir() {
  RemoveTree(path_);
}

void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  RemoveAt(AT_FDCWD, path.c_str());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string LinkTarget(const std::string& path) {
  char buffer[PATH_MAX + 1];
  const ssize_t n = readlink(path.c_str(), buffer, PATH_MAX);
  if (n < 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace testsupport

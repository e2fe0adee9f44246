/*
 * Reads and replaces whole files through raw descriptors and turns errno values into messages for
 * the user. ReplaceWhole resolves the target, writes a temporary file in the same folder, syncs
 * it, renames it over the target and then flushes the folder. That order matters: a rename before
 * the sync could put the name on data that has not reached the disk.
 */
#include "history/DiskFile.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gi18n-lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "config/AtomicFile.h"

namespace history {

// A path's bytes need not be UTF-8, so the message gets GLib's display form of them.
std::string FileError(const char* format, const std::string& path, int err) {
  gchar* display = g_filename_display_name(path.c_str());
  gchar* text = g_strdup_printf(format, display, g_strerror(err));
  std::string s(text);
  g_free(text);
  g_free(display);
  return s;
}

bool WriteWhole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One write may take only part of the bytes: if 4096 of 10000 go out, `done` becomes 4096 and
    // the next call offers the remaining 5904.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void SyncFolder(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ReadWhole(const std::string& path, std::string* bytes, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = FileError(_("%s cannot be read: %s"), path, errno);
    return false;
  }
  bytes->clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // close() may change errno, so the reason is kept first.
      const int err = errno;
      close(fd);
      *error = FileError(_("%s cannot be read: %s"), path, err);
      return false;
    }
    bytes->append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

bool ReplaceWhole(const std::string& path, const std::string& bytes, std::string* error) {
  const std::string target = AtomicFile::ResolveLinks(path);
  if (target.empty()) {
    *error = FileError(_("%s cannot be written: %s"), path, ELOOP);
    return false;
  }
  // open() applies the umask to a new file; reading the umask instead would
  // change it for every thread for a moment.
  std::string temp;
  int fd = -1;
  // O_EXCL refuses a name that exists; only that error is worth another random suffix, any other
  // ends the loop.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", g_random_int());
    temp = target + suffix;
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = FileError(_("%s cannot be written: %s"), target, errno);
    return false;
  }
  struct stat old;
  // The umask has already cut down 0666, so a replaced file's mode is set explicitly.
  if (stat(target.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
  bool ok = WriteWhole(fd, bytes) && fsync(fd) == 0;
  // Taken before close() and unlink() can change errno; it is read only when `ok` is false.
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    *error = FileError(_("%s cannot be written: %s"), target, err);
    return false;
  }
  SyncFolder(FolderOf(target));
  return true;
}

}  // namespace history

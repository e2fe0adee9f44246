/*
 * Rewrites a file without the patterns of the given signatures: the whole file is read into
 * memory, RemovePatterns edits the buffer, and what remains goes to a temporary file that is
 * renamed over the path. Failures set *error and return before the path is replaced.
 */
#include "scanner/Cure.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/Matcher.h"

namespace standin {
namespace {

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool CureFile(const std::string& path, const std::vector<const Signature*>& signatures,
              std::string* error) {
  // O_NOFOLLOW refuses a link as the last component, so callers pass a resolved path; the rename
  // below would replace a link, not its target.
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxCureBytes) {
    *error = "not a regular file of a curable size";
    close(in);
    return false;
  }
  std::vector<unsigned char> data(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = read(in, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(in);
  if (got != data.size()) {
    *error = "the file changed while it was read";
    return false;
  }
  RemovePatterns(&data, signatures);

  const std::size_t slash = path.rfind('/');
  // Staying in the same folder keeps the rename within one file system.
  std::string temp = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
                     "/.vantor-cure.XXXXXX";
  const int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    *error = std::strerror(errno);
    return false;
  }
  // mkostemp creates the file for its owner alone, so the original's mode has to be copied.
  bool ok = WriteAll(out, data.data(), data.size()) && fchmod(out, st.st_mode & 07777) == 0;
  if (ok && fchown(out, st.st_uid, st.st_gid) != 0) {
    // Only root can hand the file back to another owner; keeping our own
    // is no reason to fail the cure.
  }
  // The data is flushed before the rename, so that a crash does not leave the path naming a file
  // whose content was never stored.
  ok = ok && fsync(out) == 0;
  if (close(out) != 0) ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    *error = std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace standin

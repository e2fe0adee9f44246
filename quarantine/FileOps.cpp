/*
 * Supplies the file steps that the quarantine is built from: opening folders, copying while
 * hashing, renaming without overwriting, making names, locking, and wording messages. Most steps
 * take an open folder descriptor and a name, so they keep to the same folder even if its path
 * changes meanwhile. Copying and hashing share one loop, which returns its error in the result;
 * other steps leave the cause in errno, which clean-up calls therefore save and restore.
 */
#include "quarantine/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <memory>
#include <vector>

#include <glib.h>
#include <glib/gi18n-lib.h>

namespace quarantine {
namespace detail {

namespace {

// Large enough that a copy is not dominated by system calls, small enough
// that the progress callback comes often.
constexpr std::size_t kChunk = std::size_t{128} * 1024;

struct ChecksumFree {
  void operator()(GChecksum* sum) const { g_checksum_free(sum); }
};

struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};
using OwnedText = std::unique_ptr<gchar, GFree>;

// pwrite may take less than it is given: if 4096 of 131072 bytes go out, the next turn writes
// 126976 at an offset 4096 higher. After a failure part of the data may already be written.
bool WriteAll(int fd, const unsigned char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

void Fd::Reset(int fd) {
  if (fd_ >= 0) {
    // close may change errno; keeping it lets a caller read why a step failed after its
    // descriptors are gone.
    const int error = errno;
    close(fd_);
    errno = error;
  }
  fd_ = fd;
}

Fd OpenParent(const std::string& path, std::string* base) {
  // "/a/b" splits into folder "/a" and base "b", and "/a" into "/" and "a". "/", "a/b" and "/a/"
  // are refused, having no absolute folder or no final name.
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') {
    errno = EINVAL;
    return Fd();
  }
  const std::string::size_type slash = path.rfind('/');
  *base = path.substr(slash + 1);
  if (*base == "." || *base == "..") {
    errno = EINVAL;
    return Fd();
  }
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  // PATH_MAX counts the ending null, hence the strict comparison.
  if (folder.size() < PATH_MAX) return Fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

  // Too long for one call: one component at a time, which resolves exactly
  // as the kernel does, links and ".." included.
  Fd dir(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string::size_type start = 1;
  while (dir.valid() && start < folder.size()) {
    std::string::size_type end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    // Doubled slashes give empty components, which are skipped.
    if (end > start) {
      const std::string name = folder.substr(start, end - start);
      // O_PATH asks only for search permission on the folders passed through. The component that
      // ends the string is opened for reading, which fsync and listing need.
      const int flags = end == folder.size() ? O_RDONLY : O_PATH;
      // openat runs before Reset closes the old descriptor, so it can still start from it.
      dir.Reset(openat(dir.get(), name.c_str(), flags | O_DIRECTORY | O_CLOEXEC));
    }
    start = end + 1;
  }
  return dir;
}

// A negative `to` means hash only. Explicit offsets leave both descriptors' file positions unused
// and unmoved.
PassResult CopyOrHash(int from, int to, const Progress& progress, bool cancellable,
                      Step chunkStep) {
  PassResult result;
  std::unique_ptr<GChecksum, ChecksumFree> sum(g_checksum_new(G_CHECKSUM_SHA256));
  std::vector<unsigned char> buffer(kChunk);
  struct stat st;
  // Serves only the progress report; the loop ends at a read of 0 bytes, whatever size was
  // announced.
  const std::uint64_t total = fstat(from, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(from, buffer.data(), buffer.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.pass = Pass::kReadFailed;
      result.error = errno;
      return result;
    }
    if (n == 0) break;
    g_checksum_update(sum.get(), buffer.data(), n);
    if (to >= 0) {
      if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n), offset)) {
        result.pass = Pass::kWriteFailed;
        result.error = errno;
        return result;
      }
      Reached(chunkStep);
    }
    offset += n;
    // Progress is called even when its answer cannot cancel. With full reads, 300000 bytes report
    // 131072, 262144 and 300000.
    if (progress && !progress(static_cast<std::uint64_t>(offset), total) && cancellable) {
      result.pass = Pass::kCancelled;
      return result;
    }
  }
  result.sha256 = g_checksum_get_string(sum.get());
  result.size = static_cast<std::uint64_t>(offset);
  return result;
}

PassResult HashAt(int dir, const std::string& name) {
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO from waiting for a writer. The
  // type is then checked on the open descriptor, so the file checked is the file read.
  Fd fd(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    PassResult result;
    result.pass = Pass::kReadFailed;
    result.error = fd.valid() ? EINVAL : errno;
    return result;
  }
  // Without a target no step is reported, so kCount is just a filler.
  return CopyOrHash(fd.get(), -1, Progress(), false, Step::kCount);
}

void DropCache(int fd) {
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

bool RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Other errors, such as EEXIST, are real answers and must not reach the fallback.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a new link fails rather than replace.
  if (linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) return false;
  // The file has two names at this point. If the old one cannot be removed, the new one is taken
  // back and the first error is kept.
  if (unlinkat(fromDir, from.c_str(), 0) != 0) {
    const int error = errno;
    unlinkat(toDir, to.c_str(), 0);
    errno = error;
    return false;
  }
  return true;
}

bool SyncDir(int dir) {
  return fsync(dir) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  // Inode numbers are unique only within one device.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string NewId() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      // No kernel randomness: GLib's generator still makes a collision as
      // unlikely, and names are taken exclusively anyway.
      for (; got < sizeof bytes; ++got) bytes[got] = static_cast<unsigned char>(g_random_int());
    }
  }
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  // Sixteen bytes give the 32 digits that IsId expects; 0xA7 becomes "a7".
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

bool IsLowerHex(const std::string& text, std::size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool IsId(const std::string& name) {
  return IsLowerHex(name, 32);
}

std::vector<std::string> Names(int dir) {
  std::vector<std::string> names;
  // fdopendir takes over its descriptor and closedir closes it, so a separate one is opened and
  // `dir` stays the caller's. An empty result also stands for a folder that could not be opened.
  const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* listing = fdopendir(fd);
  if (!listing) {
    close(fd);
    return names;
  }
  while (const dirent* e = readdir(listing)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

Lock::Lock(int dir) : dir_(dir) {
  // Does not wait. The descriptor is borrowed and must stay open until the destructor unlocks it.
  if (flock(dir_, LOCK_EX | LOCK_NB) == 0) {
    locked_ = true;
  } else {
    // Only a holder stops us; a file system without locks does not.
    busy_ = errno == EWOULDBLOCK;
  }
}

Lock::~Lock() {
  if (locked_) flock(dir_, LOCK_UN);
}

Result Busy() {
  return Fail(Outcome::kBusy,
              _("The quarantine is being changed by another program. Try again in a moment."));
}

std::string Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  OwnedText text(g_strdup_vprintf(format, args));
  va_end(args);
  return text ? std::string(text.get()) : std::string();
}

std::string Display(const std::string& path) {
  // The result is valid UTF-8 for showing; it may differ from the real name, so it must not be
  // used to open the file.
  OwnedText text(g_filename_display_name(path.c_str()));
  return text ? std::string(text.get()) : std::string();
}

std::string Reason(int error) {
  return g_strerror(error);
}

}  // namespace detail
}  // namespace quarantine

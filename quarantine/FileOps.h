// The file operations the store is built from: descriptors that close
// themselves, folders opened without a path length limit, digests, copies
// that hash what they move, and renames that never replace.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quarantine/StepHook.h"
#include "quarantine/Store.h"

namespace quarantine {
namespace detail {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held (keeping errno) and holds `fd` instead.
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Opens the folder that holds the absolute `path` one component at a time
// (so that no length limit applies; links on the way are followed as the
// kernel would), and sets `base` to the last component. Invalid with errno
// set on failure; EINVAL for a relative path or one that ends in a slash.
Fd OpenParent(const std::string& path, std::string* base);

// Why a pass over a file's bytes stopped.
enum class Pass { kDone, kReadFailed, kWriteFailed, kCancelled };

struct PassResult {
  Pass pass = Pass::kDone;
  int error = 0;       // errno of a failed read or write
  std::string sha256;  // hex, when done
  std::uint64_t size = 0;
};

// Reads all of `from` from its start and, when `to` is not -1, writes it
// there at the same offsets, hashing what was read. `progress` may cancel
// (unless `cancellable` is false); `chunkStep` is reached after each chunk
// written.
PassResult CopyOrHash(int from, int to, const Progress& progress, bool cancellable, Step chunkStep);

// The digest of the regular file `name` in `dir` (kReadFailed, EINVAL for
// anything else); a link is not followed.
PassResult HashAt(int dir, const std::string& name);

// Drops `fd`'s cached pages, so that reading it again asks the device.
void DropCache(int fd);

// renameat2 with RENAME_NOREPLACE, or a link and an unlink where the file
// system lacks it: `to` is never replaced (EEXIST).
bool RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to);

// fsync of a folder, so that names made or removed in it last.
bool SyncDir(int dir);

// Whether two stat results describe the same file.
bool SameFile(const struct stat& a, const struct stat& b);

std::string NewId();
// Whether `text` is `length` lower-case hexadecimal digits.
bool IsLowerHex(const std::string& text, std::size_t length);
bool IsId(const std::string& name);

// The names in the folder `dir`, without "." and ".."; read through a
// description of its own, so that `dir`'s is left alone.
std::vector<std::string> Names(int dir);

// An exclusive lock on the store's folder for the length of one change.
class Lock {
 public:
  explicit Lock(int dir);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  // False when another program holds it.
  bool held() const { return !busy_; }

 private:
  int dir_;
  bool locked_ = false;
  bool busy_ = false;
};

inline Result Fail(Outcome outcome, std::string message) {
  Result result;
  result.outcome = outcome;
  result.message = std::move(message);
  return result;
}
// The answer while another program changes the store.
Result Busy();

// A text for the user from a translated format (printf style).
std::string Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// `path` fit for display (valid UTF-8, whatever its bytes).
std::string Display(const std::string& path);
// The system's reason for `error`, translated.
std::string Reason(int error);

}  // namespace detail
}  // namespace quarantine

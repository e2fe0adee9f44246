// What the quarantine tests share: a second file system, a file size
// limit, files with chosen modes and times at any path length, and the
// checks that a file is exactly where it should be.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "quarantine/Store.h"
#include "tests/support/Files.h"

namespace qtest {

// A folder on another file system than /tmp: a tmpfs mounted in a mount
// namespace of this process's own where that is allowed (it goes with the
// process), else a folder in /dev/shm when that is another file system.
// reason() says why there is none.
class OtherFs {
 public:
  // `size`: the tmpfs's size in bytes (0: the default). A size is only
  // honoured on a tmpfs of ours: mounted() says whether it is one.
  explicit OtherFs(std::uint64_t size = 0);
  ~OtherFs();
  OtherFs(const OtherFs&) = delete;
  OtherFs& operator=(const OtherFs&) = delete;

  bool ok() const { return !path_.empty(); }
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Remounts the tmpfs read-only; false when it is not one of ours.
  bool MakeReadOnly();

 private:
  std::unique_ptr<testsupport::TempDir> mountPoint_;
  std::string path_;
  std::string reason_;
  bool mounted_ = false;
};

// `from` mounted again at `to` (a folder) in the private namespace: one
// file system, two mounts, across which rename() fails as across two.
class BindMount {
 public:
  BindMount(const std::string& from, const std::string& to);
  ~BindMount();
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// Lowers the file size limit for its lifetime, with SIGXFSZ ignored so
// that a write past it fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t soft_;
  void (*handler_)(int);
};

// Bytes that differ from chunk to chunk, so that a misplaced chunk shows.
std::string Content(std::size_t size, unsigned seed = 1);
std::string Sha256(const std::string& bytes);

// A fixed time with nanoseconds, far from now.
timespec Moment(long long seconds, long nanoseconds);

// Writes `bytes` at `path` (any length: the folders are walked one by one)
// with `mode` and the given times.
void MakeFile(const std::string& path, const std::string& bytes, mode_t mode, const timespec& atime,
              const timespec& mtime);
// Makes every folder of `path` below `root` (path names a folder).
void MakeFolders(const std::string& root, const std::string& path);
// The content of `path` at any length, read without touching its access
// time; "" when unreadable.
std::string Read(const std::string& path);
// lstat at any path length; false when missing.
bool Stat(const std::string& path, struct stat* st);

// The file `path` is at its place with these bytes and mode.
void ExpectAtPlace(const std::string& path, const std::string& bytes, mode_t mode);
// The file `path` has these access and modification times, to the
// nanosecond.
void ExpectTimes(const std::string& path, const timespec& atime, const timespec& mtime);
// The store holds exactly one complete entry, for `path` with `bytes`,
// sealed, and nothing else; returns its id.
std::string ExpectQuarantined(const quarantine::Store& store, const std::string& path,
                              const std::string& bytes);
// The store holds nothing at all.
void ExpectEmpty(const quarantine::Store& store);

// Opens a store in `folder`, failing the test when it cannot.
std::unique_ptr<quarantine::Store> OpenStore(const std::string& folder);

}  // namespace qtest

// File helpers every test shares: private temporary folders that go away
// with whatever a test left in them, and whole-file reads and writes.
// Plain POSIX and the standard library, so that unit, stand-in and GUI
// tests can all link them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder /tmp/<prefix>.XXXXXX, removed with everything in it at
// destruction: also read-only files, folders without permissions and
// immutable or append-only files (see RemoveTree). It sits right in /tmp
// rather than under $TMPDIR because tests run children as another user,
// who must be able to traverse the folders above it. Throws when no folder
// can be made, so that path() is never empty.
class TempDir {
 public:
  // `mode` is the folder's own mode (mkdtemp's 0700 unless a test lets
  // others in).
  explicit TempDir(const std::string& prefix = "vt-test", mode_t mode = 0700);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The absolute name, without a trailing slash.
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Removes `path` and, for a folder, everything below it, without following
// links. Opens up folders a test closed and lifts the immutable and
// append-only attributes first. A missing path is fine; what cannot be
// removed is left.
void RemoveTree(const std::string& path);

// Writes `bytes` to `path`, replacing what was there; false when it cannot
// (the file cannot be made, or a write or the close fails).
bool WriteFile(const std::string& path, const std::string& bytes);

// The whole content of `path`, byte for byte; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// Whether `path` exists; a link counts as itself, even when dangling.
bool Exists(const std::string& path);

// The target a link names; "" when `path` is not a link.
std::string LinkTarget(const std::string& path);

// The names in a folder, sorted, without "." and ".."; empty when the
// folder cannot be read.
std::vector<std::string> ListDir(const std::string& dir);

// The lines of a text, without their line feeds (a final line feed does
// not open an empty last line).
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace testsupport

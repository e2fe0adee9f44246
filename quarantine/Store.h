// The quarantine: findings moved out of the user's way into a private
// folder, from which they can be restored exactly or deleted for good.
//
// Layout of the folder (mode 0700, owned by the user, writable by nobody
// else; a link is never accepted in its place):
//
//   <id>            the content, mode 0400, named only by the entry's id
//                   (no extension, so nothing opens or runs it by its name)
//   <id>.record     the entry's record, mode 0600, replaced only atomically
//   .<id>.record.*  a record being written (temporary, never authoritative)
//   .<id>.part      content being copied in from another file system
//
// An id is 32 lower-case hexadecimal digits (128 random bits). A restore to
// another file system writes the copy as ".vantor-restore-<id>" in the
// target's folder before it takes the target's name.
//
// A record is ASCII text, one "key=value" per line after the first line
// "VantorGUI_Unix quarantine record 1". Values that hold bytes (the path,
// the detection, the restore target) escape every byte outside '!'..'~',
// and '%' itself, as %XX, so that any name, valid UTF-8 or not, line breaks
// included, comes back byte for byte. The keys:
//
//   state        pending | complete | restoring | deleting
//   path         the original path, absolute, exactly as given
//   size         bytes
//   mode         permission bits, octal (07777)
//   uid, gid     the original owner
//   atime, mtime seconds.nanoseconds since the epoch
//   device       the original's st_dev, inode: its st_ino (to recognise
//                the original after a crash)
//   sha256       hexadecimal digest of the content (not while pending)
//   detection    what the scanner reported
//   quarantined  UTC, ISO 8601 (2024-05-01T10:20:30Z)
//   target       while restoring: where the file is going
//
// Every change is journalled in the record's state before a file moves, so
// that Recover() after a crash at any point finishes or undoes it: a file
// is always either at its place or in the store with a complete record.
//
// All calls are synchronous and meant for one thread at a time (the main
// thread of the window, which can keep itself responsive through the
// progress callback). Several programs may share one folder: each change
// holds an exclusive lock on it, and a second one is told it is busy.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarantine {

// What a call came to; the window branches on it.
enum class Outcome {
  kOk,
  kExists,     // restore: something is at the target; offer another name
  kNoFolder,   // restore: the target's folder does not exist (not made)
  kMismatch,   // restore: the content no longer matches its checksum
  kRefused,    // not something the store takes (a link, a folder, ...)
  kBusy,       // another program is changing the store right now
  kCancelled,  // the progress callback asked to stop; nothing changed
  kFailed,     // the system said no (full disk, read-only, permissions)
};

struct Result {
  Outcome outcome = Outcome::kOk;
  // For display, translated: why the call failed. Empty on success, but
  // for a note the user should still see (a move whose record is only
  // completed at the next start).
  std::string message;
  // Move: the new entry's id.
  std::string id;

  bool ok() const { return outcome == Outcome::kOk; }
};

// One quarantined file, as the window lists it.
struct Entry {
  std::string id;
  std::string path;  // raw bytes: g_filename_display_name() before showing
  std::string detection;
  std::int64_t quarantined = 0;  // seconds since the epoch
  std::uint64_t size = 0;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  timespec atime{};
  timespec mtime{};
  std::string sha256;
};

// Called while a file's bytes are read or copied, with the bytes done and
// the file's size. Returning false cancels the move or restore while that
// is still possible without a trace (the original untouched); later calls
// only report.
using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

class Store {
 public:
  // Opens the store in `folder`, making that one folder (mode 0700) when it
  // is missing. Refuses, with the reason in `message`, a link, anything but
  // a folder, a folder of another user or one that others may write to.
  static std::unique_ptr<Store> Open(const std::string& folder, std::string* message);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& folder() const { return folder_; }

  // Moves the regular file `path` (absolute; a link there is refused, not
  // followed) into the store. On success result.id names the new entry and
  // the file is no longer at `path`; on failure it is where it was. Only
  // that name goes: other hard links keep the file's bytes and mode.
  Result Move(const std::string& path, const std::string& detection,
              const Progress& progress = Progress());

  // Puts entry `id` back at its original path, or at `target` (absolute)
  // when that is given, with its mode, times and, where allowed, its owner.
  // Never replaces anything at the target (kExists), never makes a missing
  // folder (kNoFolder) and refuses content that fails its checksum
  // (kMismatch). On success the entry is gone from the store.
  Result Restore(const std::string& id, const std::string& target = std::string(),
                 const Progress& progress = Progress());

  // Removes entry `id` and its content for good.
  Result Delete(const std::string& id);

  // The complete entries, by id. Entries in the middle of a change, and
  // records that cannot be read, are left out.
  std::vector<Entry> List() const;
  // The sum of the listed entries' sizes.
  std::uint64_t TotalSize() const;

  // Finishes or undoes whatever a crash interrupted, and clears temporary
  // files. Meant for start-up; returns a translated note for each thing it
  // did or could not do (empty when the store was in order). `busy` is set
  // when another program holds the store and nothing was looked at.
  std::vector<std::string> Recover(bool* busy = nullptr);

 private:
  Store(std::string folder, int fd, dev_t device);

  std::string folder_;
  int fd_;
  dev_t device_;
};

}  // namespace quarantine

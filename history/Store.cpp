/*
 * Keeps each run as one file in a folder, under a name made from its UTC start and a sequence
 * number. Add writes a temporary file in that folder, flushes it and only then gives it the final
 * name, so that a half-written run never appears under a run's name; then it prunes. The names
 * have a fixed width, so sorting them sorts the runs by start, which RunIds, List and Prune rely
 * on. Read and Remove accept only names of that form.
 */
#include "history/Store.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gi18n-lib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "history/DiskFile.h"
#include "history/RecordFormat.h"

namespace history {

namespace {

const char kTempPrefix[] = ".tmp-";
const char kRunSuffix[] = ".run";
// A write takes a moment; a temporary file this old was left by a crash.
constexpr std::time_t kStaleTempSeconds = 3600;
constexpr int kMaxSequence = 9999;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// "20240503T122205.123456Z" for the run's start in UTC. Clocks far off
// still give a name of the one form, at the nearest end of its range.
std::string StartStamp(const Timestamp& start) {
  constexpr std::int64_t kLast = 253402300799999999;  // 9999-12-31T23:59:59.999999Z
  Timestamp utc;
  // The clamp keeps the year at four digits, so that the positions used below and in IsRunId hold.
  // The offset stays 0, which makes the text UTC.
  utc.usec = std::clamp<std::int64_t>(start.usec, 0, kLast);
  const std::string iso = FormatTimestamp(utc);  // 2024-05-03T12:22:05.123456+00:00
  std::string stamp;
  // The first 26 characters end with the microseconds; the offset is cut off.
  for (std::size_t i = 0; i < 26; ++i)
    if (iso[i] != '-' && iso[i] != ':') stamp += iso[i];
  return stamp + "Z";
}

std::string RunName(const std::string& stamp, int sequence) {
  char seq[16];
  std::snprintf(seq, sizeof seq, "-%04d", sequence);
  return stamp + seq + kRunSuffix;
}

// Gives the file `temp` the name `name` unless a file has that name
// already (EEXIST). Filesystems without an exclusive rename take a link.
bool PublishExclusive(const std::string& temp, const std::string& name) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these errors lead to the link; others, EEXIST among them, go back to the caller in errno.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (link(temp.c_str(), name.c_str()) != 0) return false;
  unlink(temp.c_str());
  return true;
}

// Reads `s` without a bounds check; IsRunId tests the length of 32 first.
bool IsDigits(const std::string& s, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

std::string HistoryFolderIn(const std::string& base) {
  if (!base.empty() && base.back() == '/') return base + "history";
  return base + "/history";
}

Store::Store(std::string folder) : folder_(std::move(folder)) {}

bool Store::IsRunId(const std::string& n) {
  // 20240503T122205.123456Z-0000.run
  return n.size() == 32 && IsDigits(n, 0, 8) && n[8] == 'T' && IsDigits(n, 9, 6) && n[15] == '.' &&
         IsDigits(n, 16, 6) && n[22] == 'Z' && n[23] == '-' && IsDigits(n, 24, 4) &&
         n.compare(28, 4, kRunSuffix) == 0;
}

std::vector<std::string> Store::RunIds() const {
  std::vector<std::string> ids;
  DIR* dir = opendir(folder_.c_str());
  // A folder that does not exist or cannot be opened reads as an empty history.
  if (!dir) return ids;
  while (const dirent* e = readdir(dir))
    if (IsRunId(e->d_name)) ids.push_back(e->d_name);
  closedir(dir);
  // Sorting through reverse iterators puts the newest start first.
  std::sort(ids.rbegin(), ids.rend());
  return ids;
}

std::string Store::Add(const RunRecord& run, std::size_t keep, std::string* error) {
  if (g_mkdir_with_parents(folder_.c_str(), 0700) != 0) {
    SetError(error, FileError(_("The history folder %s cannot be made: %s"), folder_, errno));
    return std::string();
  }
  // The file lies in the same folder because a rename cannot cross filesystems. g_mkstemp_full
  // replaces the XXXXXX in place, so `temp` then holds the real name.
  std::string temp = folder_ + "/" + kTempPrefix + "XXXXXX";
  const int fd = g_mkstemp_full(&temp[0], O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetError(error, FileError(_("The run cannot be recorded in %s: %s"), folder_, errno));
    return std::string();
  }
  bool ok = WriteRun(run, [fd](const std::string& piece) { return WriteWhole(fd, piece); }) &&
            fsync(fd) == 0;
  // Saved now, as the calls that follow may change errno.
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  std::string id;
  const std::string stamp = StartStamp(run.start);
  // Two runs with the same start get -0000 and -0001: the loop goes on to the next number only
  // when a name is taken.
  for (int seq = 0; ok && id.empty(); ++seq) {
    if (seq > kMaxSequence) {
      ok = false;
      err = EEXIST;
    } else if (PublishExclusive(temp, folder_ + "/" + RunName(stamp, seq))) {
      id = RunName(stamp, seq);
    } else if (errno != EEXIST) {
      ok = false;
      err = errno;
    }
  }
  if (!ok) {
    unlink(temp.c_str());
    SetError(error, FileError(_("The run cannot be recorded in %s: %s"), folder_, err));
    return std::string();
  }
  SyncFolder(folder_);
  Prune(keep);
  return id;
}

std::vector<StoredRun> Store::List(bool withFindings) const {
  std::vector<StoredRun> runs;
  for (const std::string& id : RunIds()) {
    StoredRun entry;
    entry.id = id;
    std::string bytes;
    // A file that cannot be read or parsed stays in the list, with its error and without a run.
    if (ReadWhole(folder_ + "/" + id, &bytes, &entry.error))
      entry.run = ParseRun(bytes, &entry.error, withFindings);
    if (entry.run) entry.error.clear();
    runs.push_back(std::move(entry));
  }
  return runs;
}

std::optional<RunRecord> Store::Read(const std::string& id, std::string* error) const {
  // An id of the fixed form holds no slash, so the path stays inside folder_.
  if (!IsRunId(id)) {
    SetError(error, _("There is no such run in the history."));
    return std::nullopt;
  }
  std::string bytes, why;
  if (!ReadWhole(folder_ + "/" + id, &bytes, &why)) {
    SetError(error, why);
    return std::nullopt;
  }
  return ParseRun(bytes, error);
}

bool Store::Remove(const std::string& id, std::string* error) {
  if (!IsRunId(id)) {
    SetError(error, _("There is no such run in the history."));
    return false;
  }
  const std::string path = folder_ + "/" + id;
  if (unlink(path.c_str()) != 0) {
    SetError(error, FileError(_("%s cannot be removed: %s"), path, errno));
    return false;
  }
  SyncFolder(folder_);
  return true;
}

std::size_t Store::Prune(std::size_t keep) {
  keep = std::max<std::size_t>(keep, 1);
  std::size_t removed = 0;
  const std::vector<std::string> ids = RunIds();
  // The ids run newest first: with keep 3 and five runs, indexes 3 and 4 go. Age is judged by the
  // start in the name, not by when the file was written.
  for (std::size_t i = keep; i < ids.size(); ++i)
    if (unlink((folder_ + "/" + ids[i]).c_str()) == 0) ++removed;

  if (DIR* dir = opendir(folder_.c_str())) {
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.compare(0, sizeof kTempPrefix - 1, kTempPrefix) != 0) continue;
      struct stat st;
      // Links and folders are passed over, and a younger file may still be in use by another
      // process that is writing a run. Files removed here are not part of the returned count.
      if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
          now - st.st_mtime >= kStaleTempSeconds)
        unlinkat(dirfd(dir), e->d_name, 0);
    }
    closedir(dir);
  }
  if (removed) SyncFolder(folder_);
  return removed;
}

}  // namespace history

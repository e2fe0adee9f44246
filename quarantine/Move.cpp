// Moving a file into the store. The pending record is durable before the
// file moves; the complete record follows once the original is gone. In
// between, Recover() can always tell which side holds the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <glib.h>
#include <glib/gi18n-lib.h>

#include "quarantine/FileOps.h"
#include "quarantine/Record.h"
#include "quarantine/StepHook.h"
#include "quarantine/Store.h"

namespace quarantine {

using namespace detail;

namespace {

bool FullDisk(int error) {
  return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

std::string StaysFault(const std::string& shown, int error) {
  return Say(_("\"%s\" cannot be quarantined: %s. The file is where it was."), shown.c_str(),
             Reason(error).c_str());
}

// Why a copy into the store failed.
std::string CopyFault(const std::string& shown, int error) {
  if (FullDisk(error))
    return Say(_("There is not enough room in the quarantine for \"%s\" (%s). The file is where "
                 "it was."),
               shown.c_str(), Reason(error).c_str());
  return StaysFault(shown, error);
}

std::string ChangedFault(const std::string& shown) {
  return Say(_("\"%s\" changed while it was being quarantined. The file is where it is now."),
             shown.c_str());
}

// What a move works on.
struct Mover {
  int store;
  Fd parent;  // the original's folder
  std::string base;
  Fd file;  // the original, open
  struct stat st;
  std::string shown;
  Record record;

  const std::string& id() const { return record.entry.id; }

  // Drops the pending record: the original never left. errno survives.
  Result Abandon(Outcome outcome, const std::string& message) {
    const int error = errno;
    RemoveRecord(store, id());
    errno = error;
    return Fail(outcome, message);
  }

  // Takes a copy out of the store again and drops the record.
  Result Withdraw(const std::string& name, Outcome outcome, const std::string& message) {
    const int error = errno;
    unlinkat(store, name.c_str(), 0);
    SyncDir(store);
    errno = error;
    return Abandon(outcome, message);
  }

  Result Complete(const std::string& sha256, std::uint64_t size) {
    record.state = State::kComplete;
    record.entry.sha256 = sha256;
    record.entry.size = size;
    Result result;
    result.id = id();
    if (!WriteRecord(store, record)) {
      // The file is safe in the store; the pending record is finished at
      // the next start.
      result.message = Say(_("\"%s\" was moved into the quarantine, but its record cannot be "
                             "completed (%s); that is done when the program starts next."),
                           shown.c_str(), Reason(errno).c_str());
    }
    return result;
  }

  // Puts a renamed file back; false when that failed too.
  bool PutBack() {
    fchmod(file.get(), st.st_mode & 07777);
    if (!RenameNoReplace(store, id(), parent.get(), base)) return false;
    SyncDir(parent.get());
    SyncDir(store);
    return true;
  }

  std::optional<Result> RenameIn(const Progress& progress);
  Result CopyIn(const Progress& progress);
};

// Same file system: the file itself takes the entry's name. Nothing when
// it cannot (another file system), so that it is copied instead.
std::optional<Result> Mover::RenameIn(const Progress& progress) {
  if (!RenameNoReplace(parent.get(), base, store, id())) {
    if (errno == EXDEV) return std::nullopt;
    return Abandon(Outcome::kFailed, StaysFault(shown, errno));
  }
  Reached(Step::kRenamed);
  // The name could have been given to another file between opening and
  // renaming: that one goes back untouched.
  struct stat moved;
  if (fstatat(store, id().c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(moved, st)) {
    if (RenameNoReplace(store, id(), parent.get(), base))
      return Abandon(Outcome::kFailed, ChangedFault(shown));
    return Fail(Outcome::kFailed, ChangedFault(shown));
  }
  SyncDir(parent.get());
  SyncDir(store);
  fchmod(file.get(), S_IRUSR);
  // Past the rename there is nothing left to cancel cheaply.
  const PassResult hash = CopyOrHash(file.get(), -1, progress, false, Step::kCount);
  if (hash.pass != Pass::kDone || fsync(file.get()) != 0) {
    const int error = hash.pass != Pass::kDone ? hash.error : errno;
    if (PutBack()) {
      errno = error;
      return Abandon(Outcome::kFailed, StaysFault(shown, error));
    }
    errno = error;
    return Fail(Outcome::kFailed, StaysFault(shown, error));
  }
  Reached(Step::kSealed);
  return Complete(hash.sha256, hash.size);
}

// Another file system (or another user's file): copy, sync, verify, and
// only then remove the original.
Result Mover::CopyIn(const Progress& progress) {
  const std::string part = "." + id() + ".part";
  Fd copy(openat(store, part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!copy.valid()) return Abandon(Outcome::kFailed, CopyFault(shown, errno));
  const PassResult written = CopyOrHash(file.get(), copy.get(), progress, true, Step::kCopyPartial);
  switch (written.pass) {
    case Pass::kDone:
      break;
    case Pass::kCancelled:
      return Withdraw(
          part, Outcome::kCancelled,
          Say(_("Quarantining \"%s\" was cancelled. The file is where it was."), shown.c_str()));
    case Pass::kReadFailed:
      errno = written.error;
      return Withdraw(part, Outcome::kFailed, StaysFault(shown, written.error));
    case Pass::kWriteFailed:
      errno = written.error;
      return Withdraw(part, Outcome::kFailed, CopyFault(shown, written.error));
  }
  if (fsync(copy.get()) != 0) return Withdraw(part, Outcome::kFailed, CopyFault(shown, errno));
  Reached(Step::kCopied);
  // Read back what the device holds, not what the cache remembers.
  DropCache(copy.get());
  const PassResult check = CopyOrHash(copy.get(), -1, Progress(), false, Step::kCount);
  if (check.pass != Pass::kDone || check.sha256 != written.sha256 || check.size != written.size)
    return Withdraw(part, Outcome::kFailed,
                    Say(_("The copy of \"%s\" in the quarantine does not match the original. The "
                          "file is where it was."),
                        shown.c_str()));
  struct stat after;
  if (fstat(file.get(), &after) != 0 || static_cast<std::uint64_t>(after.st_size) != written.size ||
      after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
    return Withdraw(part, Outcome::kFailed, ChangedFault(shown));
  if (fchmod(copy.get(), S_IRUSR) != 0 || fsync(copy.get()) != 0)
    return Withdraw(part, Outcome::kFailed, CopyFault(shown, errno));
  Reached(Step::kSealed);
  if (!RenameNoReplace(store, part, store, id()) || !SyncDir(store))
    return Withdraw(part, Outcome::kFailed, CopyFault(shown, errno));
  Reached(Step::kCopyInPlace);

  struct stat now;
  if (fstatat(parent.get(), base.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, st))
    return Withdraw(id(), Outcome::kFailed, ChangedFault(shown));
  if (unlinkat(parent.get(), base.c_str(), 0) != 0)
    return Withdraw(id(), Outcome::kFailed,
                    Say(_("\"%s\" cannot be removed from its place (%s), so it is not "
                          "quarantined. The file is where it was."),
                        shown.c_str(), Reason(errno).c_str()));
  SyncDir(parent.get());
  Reached(Step::kOriginalRemoved);
  return Complete(written.sha256, written.size);
}

}  // namespace

Result Store::Move(const std::string& path, const std::string& detection,
                   const Progress& progress) {
  Mover m;
  m.store = fd_;
  m.shown = Display(path);
  if (path.empty() || path[0] != '/')
    return Fail(Outcome::kRefused,
                Say(_("\"%s\" is not quarantined: only a full path names the file to move."),
                    m.shown.c_str()));
  Lock lock(fd_);
  if (!lock.held()) return Busy();

  m.parent = OpenParent(path, &m.base);
  struct stat entry;
  if (!m.parent.valid() ||
      fstatat(m.parent.get(), m.base.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return Fail(Outcome::kFailed, StaysFault(m.shown, errno));
  if (S_ISLNK(entry.st_mode))
    return Fail(Outcome::kRefused,
                Say(_("\"%s\" is a link: the link is not quarantined, only a file it leads to."),
                    m.shown.c_str()));
  if (!S_ISREG(entry.st_mode))
    return Fail(Outcome::kRefused,
                Say(_("\"%s\" is not a regular file: only regular files are quarantined."),
                    m.shown.c_str()));
  struct stat parentSt, storeSt;
  if (fstat(m.parent.get(), &parentSt) == 0 && fstat(fd_, &storeSt) == 0 &&
      SameFile(parentSt, storeSt))
    return Fail(Outcome::kRefused, Say(_("\"%s\" is in the quarantine already."), m.shown.c_str()));
  m.file.Reset(
      openat(m.parent.get(), m.base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!m.file.valid() || fstat(m.file.get(), &m.st) != 0)
    return Fail(Outcome::kFailed, StaysFault(m.shown, errno));
  if (!SameFile(entry, m.st) || !S_ISREG(m.st.st_mode))
    return Fail(Outcome::kFailed, ChangedFault(m.shown));

  Entry& e = m.record.entry;
  do {
    e.id = NewId();
  } while (faccessat(fd_, e.id.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0 ||
           faccessat(fd_, RecordName(e.id).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0);
  e.path = path;
  e.detection = detection;
  e.quarantined = g_get_real_time() / G_USEC_PER_SEC;
  e.size = static_cast<std::uint64_t>(m.st.st_size);
  e.mode = m.st.st_mode & 07777;
  e.uid = m.st.st_uid;
  e.gid = m.st.st_gid;
  e.atime = m.st.st_atim;
  e.mtime = m.st.st_mtim;
  m.record.device = m.st.st_dev;
  m.record.inode = m.st.st_ino;
  m.record.state = State::kPending;
  if (!WriteRecord(fd_, m.record))
    return Fail(Outcome::kFailed,
                Say(_("\"%s\" cannot be quarantined: the quarantine cannot record it (%s). The "
                      "file is where it was."),
                    m.shown.c_str(), Reason(errno).c_str()));
  // Another user's file is copied, so that the copy is ours to seal; so is
  // a file with other names, whose mode sealing would change under them.
  if ((m.st.st_uid == geteuid() || geteuid() == 0) && m.st.st_nlink == 1) {
    if (std::optional<Result> renamed = m.RenameIn(progress)) return *renamed;
  }
  return m.CopyIn(progress);
}

}  // namespace quarantine

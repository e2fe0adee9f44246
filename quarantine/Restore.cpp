// Putting an entry back. The content is checked against its digest first;
// the record says "restoring" before anything moves, and the target is
// taken only by a rename that never replaces, so a file that appeared
// there meanwhile is safe too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <glib/gi18n-lib.h>

#include "quarantine/FileOps.h"
#include "quarantine/Record.h"
#include "quarantine/StepHook.h"
#include "quarantine/Store.h"

namespace quarantine {

using namespace detail;

namespace {

// Gives `fd` the entry's owner where we may, then its mode and times. A
// set-user or set-group bit is only kept with the owner or group it was
// meant for, as cp -p does.
bool SetAttributes(int fd, const Entry& entry) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  bool user = st.st_uid == entry.uid;
  bool group = st.st_gid == entry.gid;
  if (geteuid() == 0) {
    user = group = fchown(fd, entry.uid, entry.gid) == 0;
  } else if (user && !group) {
    group = fchown(fd, static_cast<uid_t>(-1), entry.gid) == 0;
  }
  mode_t mode = entry.mode & 07777;
  if (!user) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (!group) mode &= ~static_cast<mode_t>(S_ISGID);
  const timespec times[2] = {entry.atime, entry.mtime};
  return fchmod(fd, mode) == 0 && futimens(fd, times) == 0;
}

std::string RestoreFault(const std::string& shown, int error) {
  if (error == ENOSPC || error == EFBIG || error == EDQUOT)
    return Say(_("There is not enough room for \"%s\" (%s). It stays in the quarantine."),
               shown.c_str(), Reason(error).c_str());
  return Say(_("\"%s\" cannot be restored: %s. It stays in the quarantine."), shown.c_str(),
             Reason(error).c_str());
}

std::string ExistsFault(const std::string& shown) {
  return Say(_("\"%s\" exists already and is not replaced. Choose another name to restore the "
               "file to."),
             shown.c_str());
}

struct Restorer {
  int store;
  Record record;
  Fd content;
  Fd parent;  // the target's folder
  std::string base;
  std::string shown;

  const std::string& id() const { return record.entry.id; }

  // The entry stays as it was before the restore began.
  Result Back(Outcome outcome, const std::string& message) {
    fchmod(content.get(), S_IRUSR);
    record.state = State::kComplete;
    record.target.clear();
    // Should this fail too, Recover() finds the entry still in the store.
    WriteRecord(store, record);
    return Fail(outcome, message);
  }

  Result Done() {
    RemoveRecord(store, id());
    return Result();
  }

  Result RenameOut(const Progress& progress);
  Result CopyOut(const Progress& progress);
};

// Same file system: the content itself takes the target's name, its mode
// and times set first so that it arrives whole.
Result Restorer::RenameOut(const Progress& progress) {
  if (!SetAttributes(content.get(), record.entry))
    return Back(Outcome::kFailed, RestoreFault(shown, errno));
  Reached(Step::kRestoreAttributes);
  if (!RenameNoReplace(store, id(), parent.get(), base)) {
    const int error = errno;
    if (error == EXDEV) {
      fchmod(content.get(), S_IRUSR);
      return CopyOut(progress);
    }
    return Back(error == EEXIST ? Outcome::kExists : Outcome::kFailed,
                error == EEXIST ? ExistsFault(shown) : RestoreFault(shown, error));
  }
  SyncDir(parent.get());
  SyncDir(store);
  Reached(Step::kRestoreInPlace);
  return Done();
}

// Another file system: a verified copy beside the target takes its name,
// then the store's copy goes.
Result Restorer::CopyOut(const Progress& progress) {
  const std::string temp = ".vantor-restore-" + id();
  struct stat stale;
  if (fstatat(parent.get(), temp.c_str(), &stale, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(stale.st_mode))
    unlinkat(parent.get(), temp.c_str(), 0);
  Fd copy(
      openat(parent.get(), temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!copy.valid()) return Back(Outcome::kFailed, RestoreFault(shown, errno));
  auto withdraw = [this, &temp](Outcome outcome, const std::string& message) {
    unlinkat(parent.get(), temp.c_str(), 0);
    return Back(outcome, message);
  };
  const PassResult written =
      CopyOrHash(content.get(), copy.get(), progress, true, Step::kRestoreCopyPartial);
  if (written.pass == Pass::kCancelled)
    return withdraw(
        Outcome::kCancelled,
        Say(_("Restoring \"%s\" was cancelled. It stays in the quarantine."), shown.c_str()));
  if (written.pass != Pass::kDone)
    return withdraw(Outcome::kFailed, RestoreFault(shown, written.error));
  if (fsync(copy.get()) != 0) return withdraw(Outcome::kFailed, RestoreFault(shown, errno));
  DropCache(copy.get());
  const PassResult check = CopyOrHash(copy.get(), -1, Progress(), false, Step::kCount);
  if (check.pass != Pass::kDone || check.sha256 != record.entry.sha256)
    return withdraw(Outcome::kFailed,
                    Say(_("The restored copy of \"%s\" does not match the quarantined file. It "
                          "stays in the quarantine."),
                        shown.c_str()));
  if (!SetAttributes(copy.get(), record.entry) || fsync(copy.get()) != 0)
    return withdraw(Outcome::kFailed, RestoreFault(shown, errno));
  Reached(Step::kRestoreCopied);
  if (!RenameNoReplace(parent.get(), temp, parent.get(), base)) {
    const int error = errno;
    return withdraw(error == EEXIST ? Outcome::kExists : Outcome::kFailed,
                    error == EEXIST ? ExistsFault(shown) : RestoreFault(shown, error));
  }
  SyncDir(parent.get());
  Reached(Step::kRestoreInPlace);
  // The file is back; failing to drop the store's copy leaves a duplicate
  // for Recover() to clear, never a loss.
  unlinkat(store, id().c_str(), 0);
  SyncDir(store);
  Reached(Step::kContentRemoved);
  return Done();
}

}  // namespace

Result Store::Restore(const std::string& id, const std::string& target, const Progress& progress) {
  Lock lock(fd_);
  if (!lock.held()) return Busy();
  Restorer r;
  r.store = fd_;
  if (!IsId(id) || !ReadRecord(fd_, id, &r.record))
    return Fail(Outcome::kFailed,
                _("This entry is no longer in the quarantine: it was restored or deleted."));
  if (r.record.state != State::kComplete)
    return Fail(Outcome::kFailed, _("This entry is in the middle of a change and is not restored "
                                    "now; it is put in order when the program starts next."));
  const std::string to = target.empty() ? r.record.entry.path : target;
  r.shown = Display(to);
  const std::string original = Display(r.record.entry.path);

  r.content.Reset(openat(fd_, id.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat content;
  if (!r.content.valid() || fstat(r.content.get(), &content) != 0)
    return Fail(Outcome::kFailed, Say(_("The quarantined copy of \"%s\" cannot be read: %s."),
                                      original.c_str(), Reason(errno).c_str()));
  const PassResult hash = S_ISREG(content.st_mode)
                              ? CopyOrHash(r.content.get(), -1, progress, true, Step::kCount)
                              : PassResult{Pass::kDone, 0, std::string(), 0};
  if (hash.pass == Pass::kCancelled)
    return Fail(
        Outcome::kCancelled,
        Say(_("Restoring \"%s\" was cancelled. It stays in the quarantine."), r.shown.c_str()));
  if (hash.pass != Pass::kDone)
    return Fail(Outcome::kFailed, Say(_("The quarantined copy of \"%s\" cannot be read: %s."),
                                      original.c_str(), Reason(hash.error).c_str()));
  if (hash.sha256 != r.record.entry.sha256 || hash.size != r.record.entry.size)
    return Fail(Outcome::kMismatch,
                Say(_("The quarantined copy of \"%s\" has changed since it was quarantined: its "
                      "checksum does not match. It is not restored."),
                    original.c_str()));

  r.parent = OpenParent(to, &r.base);
  if (!r.parent.valid()) {
    if (errno == EINVAL)
      return Fail(Outcome::kRefused,
                  Say(_("\"%s\" is not a full path to restore the file to."), r.shown.c_str()));
    if (errno == ENOENT || errno == ENOTDIR)
      return Fail(Outcome::kNoFolder,
                  Say(_("The folder for \"%s\" does not exist. Make it first, or choose another "
                        "place to restore the file to."),
                      r.shown.c_str()));
    return Fail(Outcome::kFailed, RestoreFault(r.shown, errno));
  }
  struct stat there;
  if (fstatat(r.parent.get(), r.base.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
    return Fail(Outcome::kExists, ExistsFault(r.shown));
  if (errno != ENOENT) return Fail(Outcome::kFailed, RestoreFault(r.shown, errno));

  r.record.state = State::kRestoring;
  r.record.target = to;
  if (!WriteRecord(fd_, r.record)) return Fail(Outcome::kFailed, RestoreFault(r.shown, errno));
  struct stat targetFolder;
  if (fstat(r.parent.get(), &targetFolder) == 0 && targetFolder.st_dev == content.st_dev)
    return r.RenameOut(progress);
  return r.CopyOut(progress);
}

}  // namespace quarantine

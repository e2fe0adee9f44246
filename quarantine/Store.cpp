/*
 * Opens the quarantine folder, lists and sums its entries, and deletes one. Open() checks the
 * folder step by step and hands the open descriptor to the Store, whose methods here then work
 * through that descriptor rather than the folder's name. List() reads without taking the lock,
 * while Delete() holds it and goes through a fixed order: mark the record, remove the content,
 * remove the record.
 */
#include "quarantine/Store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include <glib/gi18n-lib.h>

#include "quarantine/FileOps.h"
#include "quarantine/Record.h"
#include "quarantine/StepHook.h"

namespace quarantine {

using namespace detail;

Store::Store(std::string folder, int fd, dev_t device)
    : folder_(std::move(folder)), fd_(fd), device_(device) {}

Store::~Store() {
  close(fd_);
}

std::unique_ptr<Store> Store::Open(const std::string& folder, std::string* message) {
  // "/q/" becomes "/q". With the slash left on, lstat() below would follow a link instead of
  // reporting it. A lone "/" stays as it is.
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::string shown = Display(name);
  if (name.empty() || name[0] != '/') {
    *message = Say(_("The quarantine folder \"%s\" is not a full path."), shown.c_str());
    return nullptr;
  }
  // EEXIST is no failure here, whatever kind of entry has the name; the checks below decide
  // whether it will do. `made` remembers whether the mode is ours to set.
  const bool made = mkdir(name.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) {
    *message = Say(_("The quarantine folder \"%s\" cannot be made: %s."), shown.c_str(),
                   Reason(errno).c_str());
    return nullptr;
  }
  // Look at the name itself first: a link there could lead anywhere,
  // where others might read or swap what we keep.
  struct stat entry;
  if (lstat(name.c_str(), &entry) != 0) {
    *message = Say(_("The quarantine folder \"%s\" cannot be examined: %s."), shown.c_str(),
                   Reason(errno).c_str());
    return nullptr;
  }
  if (S_ISLNK(entry.st_mode)) {
    *message = Say(_("The quarantine folder \"%s\" is not used: it is a link, and only a real "
                     "folder keeps the files private."),
                   shown.c_str());
    return nullptr;
  }
  if (!S_ISDIR(entry.st_mode)) {
    *message =
        Say(_("The quarantine folder \"%s\" is not used: it is not a folder."), shown.c_str());
    return nullptr;
  }
  // The name may change after lstat(): O_NOFOLLOW and O_DIRECTORY turn away a link or a file put
  // there since, and the comparison below a different folder.
  Fd fd(open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0) {
    *message = Say(_("The quarantine folder \"%s\" cannot be opened: %s."), shown.c_str(),
                   Reason(errno).c_str());
    return nullptr;
  }
  if (!SameFile(st, entry)) {
    *message =
        Say(_("The quarantine folder \"%s\" was replaced while it was opened."), shown.c_str());
    return nullptr;
  }
  // From here the checks use the status of the opened descriptor, so they hold for the folder that
  // is really used, even if its name is moved.
  if (st.st_uid != geteuid()) {
    *message = Say(_("The quarantine folder \"%s\" is not used: it belongs to another user."),
                   shown.c_str());
    return nullptr;
  }
  // Just the write bits count: 0775 leaves 0020 and is refused, 0755 leaves 0 and passes.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    *message = Say(_("The quarantine folder \"%s\" is not used: other users may write to it."),
                   shown.c_str());
    return nullptr;
  }
  // mkdir obeys the umask, which may leave less than the owner needs.
  if (made) fchmod(fd.get(), 0700);
  // Release() passes the descriptor on to the Store, whose destructor closes it. The constructor
  // is private, so std::make_unique could not call it.
  return std::unique_ptr<Store>(new Store(name, fd.Release(), st.st_dev));
}

std::vector<Entry> Store::List() const {
  std::vector<Entry> entries;
  const std::string suffix = RecordName("");
  for (const std::string& name : Names(fd_)) {
    // The length test comes first because compare() throws when its start lies past the end, as
    // the subtraction would wrap for a short name.
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    // A 39-character name less the 7 of ".record" leaves the 32 digits of an id.
    const std::string id = name.substr(0, name.size() - suffix.size());
    Record record;
    // With no lock held, a record may vanish after the names were read; it then fails to read and
    // is left out.
    if (IsId(id) && ReadRecord(fd_, id, &record) && record.state == State::kComplete)
      entries.push_back(record.entry);
  }
  // Folder order is unspecified, so sorting keeps the list stable between calls. Ids are random,
  // so this is not the order of arrival.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.id < b.id; });
  return entries;
}

std::uint64_t Store::TotalSize() const {
  const std::vector<Entry> entries = List();
  // The type of the starting value is the type of the sum; a plain 0 would add up in an int.
  return std::accumulate(entries.begin(), entries.end(), std::uint64_t{0},
                         [](std::uint64_t sum, const Entry& e) { return sum + e.size; });
}

Result Store::Delete(const std::string& id) {
  // Taken before the record is read, so that the state tested below still holds when the record is
  // rewritten.
  Lock lock(fd_);
  if (!lock.held()) return Busy();
  Record record;
  // The id is checked before it becomes part of a file name.
  if (!IsId(id) || !ReadRecord(fd_, id, &record))
    return Fail(Outcome::kFailed,
                _("This entry is no longer in the quarantine: it was restored or deleted."));
  if (record.state != State::kComplete)
    return Fail(Outcome::kFailed, _("This entry is in the middle of a change and is not deleted "
                                    "now; it is put in order when the program starts next."));
  const std::string shown = Display(record.entry.path);
  // Once marked, a crash anywhere below ends in the entry being gone.
  record.state = State::kDeleting;
  if (!WriteRecord(fd_, record))
    return Fail(Outcome::kFailed, Say(_("The quarantined copy of \"%s\" cannot be deleted: %s."),
                                      shown.c_str(), Reason(errno).c_str()));
  // Content that is already missing counts as removed. The folder is synced before the record
  // goes, or a crash could bring the content back with no record to explain it. After a failure
  // here the record still says kDeleting: List() hides the entry, a second Delete() refuses it,
  // and the next Recover() deals with it.
  if ((unlinkat(fd_, id.c_str(), 0) != 0 && errno != ENOENT) || !SyncDir(fd_))
    return Fail(Outcome::kFailed, Say(_("The quarantined copy of \"%s\" cannot be deleted: %s."),
                                      shown.c_str(), Reason(errno).c_str()));
  Reached(Step::kContentRemoved);
  RemoveRecord(fd_, id);
  return Result();
}

}  // namespace quarantine

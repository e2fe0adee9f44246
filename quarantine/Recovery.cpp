// Start-up recovery: every record that is not complete tells what was
// under way when the program stopped; what is on disk tells how far it got.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include <glib/gi18n-lib.h>

#include "quarantine/FileOps.h"
#include "quarantine/Record.h"
#include "quarantine/Store.h"

namespace quarantine {

using namespace detail;

namespace {

// Matches a dot, a 32-character id and then ".part" or ".record." with its suffix. The least
// length of 34 leaves at least one character for `rest`.
bool IsTemporary(const std::string& name) {
  if (name.size() < 34 || name[0] != '.' || !IsId(name.substr(1, 32))) return false;
  const std::string rest = name.substr(33);
  return rest == ".part" || rest.compare(0, 8, ".record.") == 0;
}

// The regular file `base` in `parent`, when there is one.
bool RegularAt(int dir, const std::string& name, struct stat* st) {
  // A folder that could not be opened counts as holding no file. A symbolic link is not followed,
  // so it is not a regular file here.
  return dir >= 0 && fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st->st_mode);
}

// Settles one interrupted record per call, forwards or backwards, and adds a note for the user. It
// borrows the store's descriptor, and Store::Recover holds the lock while it works.
class Recovery {
 public:
  explicit Recovery(int store) : store_(store) {}

  void Pending(Record& record);
  void Restoring(Record& record);
  void Deleting(const Record& record);

  std::vector<std::string> notes;

 private:
  // Seals the content, stores its digest and completes the record.
  bool Complete(Record& record, const PassResult& hash);

  int store_;
};

// An interrupted restore may already have given the content its original mode, so it is made
// read-only for its owner again. On false, errno comes from WriteRecord.
bool Recovery::Complete(Record& record, const PassResult& hash) {
  fchmodat(store_, record.entry.id.c_str(), S_IRUSR, 0);
  record.state = State::kComplete;
  record.entry.sha256 = hash.sha256;
  record.entry.size = hash.size;
  record.target.clear();
  return WriteRecord(store_, record);
}

// Without content in the store the record is dropped; with it, quarantining is finished, unless
// the original is still there and differs or cannot be removed. Then the store's copy goes
// instead.
void Recovery::Pending(Record& record) {
  const Entry& e = record.entry;
  const std::string shown = Display(e.path);
  struct stat content;
  if (!RegularAt(store_, e.id, &content)) {
    // The file never arrived: it is at its place, or someone removed it.
    RemoveRecord(store_, e.id);
    notes.push_back(Say(_("Quarantining \"%s\" was interrupted before the file moved; it was left "
                          "where it was."),
                        shown.c_str()));
    return;
  }
  // A pending record need not have a digest, so it is taken from the content itself. If that
  // cannot be read, the record stays pending and the next start tries again.
  const PassResult hash = HashAt(store_, e.id);
  if (hash.pass != Pass::kDone) {
    notes.push_back(Say(_("The interrupted quarantining of \"%s\" cannot be finished: %s."),
                        shown.c_str(), Reason(hash.error).c_str()));
    return;
  }
  // A copy from another file system is only in place once verified; its
  // original may still be there to remove.
  std::string base;
  Fd parent = OpenParent(e.path, &base);
  struct stat original;
  // Device and inode must match the record, so a new file that has since taken the same path is
  // not touched.
  if (RegularAt(parent.get(), base, &original) && original.st_dev == record.device &&
      original.st_ino == record.inode && !SameFile(original, content)) {
    // The original is removed only after a fresh hash shows that the store holds the same bytes.
    const PassResult same = HashAt(parent.get(), base);
    if (same.pass != Pass::kDone || same.sha256 != hash.sha256 ||
        unlinkat(parent.get(), base.c_str(), 0) != 0) {
      // Changed since the copy, or not removable: the original wins.
      unlinkat(store_, e.id.c_str(), 0);
      // The content's removal is synced before the record goes. A crash in between leaves a
      // pending record without content, which the next start simply drops.
      SyncDir(store_);
      RemoveRecord(store_, e.id);
      notes.push_back(Say(_("Quarantining \"%s\" was interrupted and is undone; the file is where "
                            "it was."),
                          shown.c_str()));
      return;
    }
    // The original's removal is made lasting before the record says complete.
    SyncDir(parent.get());
  }
  if (Complete(record, hash))
    notes.push_back(Say(_("Quarantining \"%s\" was interrupted and is finished now; the file is "
                          "in the quarantine."),
                        shown.c_str()));
  else
    notes.push_back(Say(_("The interrupted quarantining of \"%s\" cannot be finished: %s."),
                        shown.c_str(), Reason(errno).c_str()));
}

// Decides whether the file got back. If so, the store's copy and the record go; if not, the entry
// becomes complete again and can be restored later.
void Recovery::Restoring(Record& record) {
  const Entry& e = record.entry;
  const std::string shown = Display(record.target);
  std::string base;
  Fd parent = OpenParent(record.target, &base);
  struct stat st;
  // The same name as CopyOut uses. That copy loses this name before the store's content is
  // removed, so a leftover can go without losing the file.
  const std::string temp = ".vantor-restore-" + e.id;
  if (RegularAt(parent.get(), temp, &st)) {
    unlinkat(parent.get(), temp.c_str(), 0);
    SyncDir(parent.get());
  }
  struct stat content;
  const bool inStore = RegularAt(store_, e.id, &content);
  const bool atTarget = RegularAt(parent.get(), base, &st);
  // RenameOut moves the content itself, so its absence from the store means that the rename took
  // place, even if the file has since left the target.
  bool back = !inStore;
  if (inStore && atTarget && !SameFile(st, content)) {
    // A copy reached the target before the store's copy went.
    const PassResult there = HashAt(parent.get(), base);
    // Both digest and size must match the record. Any other file at the target is left alone, and
    // the restore is undone.
    back = there.pass == Pass::kDone && there.sha256 == e.sha256 && there.size == e.size;
  }
  if (back) {
    // The content goes before the record, so a crash here leaves a restoring record that the next
    // start can settle again.
    if (inStore) unlinkat(store_, e.id.c_str(), 0);
    SyncDir(store_);
    RemoveRecord(store_, e.id);
    if (atTarget)
      notes.push_back(Say(_("Restoring \"%s\" was interrupted and is finished now; the file is "
                            "back."),
                          shown.c_str()));
    else
      notes.push_back(Say(_("Restoring \"%s\" was interrupted; the file was restored, but it is "
                            "no longer there."),
                          shown.c_str()));
    return;
  }
  // Nothing is hashed again: Complete gets back the digest and size the record already holds.
  PassResult hash;
  hash.sha256 = e.sha256;
  hash.size = e.size;
  if (Complete(record, hash))
    notes.push_back(Say(_("Restoring \"%s\" was interrupted and is undone; the file is still in "
                          "the quarantine."),
                        shown.c_str()));
  else
    notes.push_back(Say(_("The interrupted restoring of \"%s\" cannot be undone: %s."),
                        shown.c_str(), Reason(errno).c_str()));
}

// Each step runs only if the one before succeeded, and content already gone counts as deleted. The
// record goes last, so after a failure before that it still says deleting and the next start
// repeats the work.
void Recovery::Deleting(const Record& record) {
  const std::string shown = Display(record.entry.path);
  if ((unlinkat(store_, record.entry.id.c_str(), 0) == 0 || errno == ENOENT) && SyncDir(store_) &&
      RemoveRecord(store_, record.entry.id))
    notes.push_back(Say(_("Deleting \"%s\" from the quarantine was interrupted and is finished "
                          "now."),
                        shown.c_str()));
  else
    notes.push_back(Say(_("The interrupted deleting of \"%s\" cannot be finished: %s."),
                        shown.c_str(), Reason(errno).c_str()));
}

}  // namespace

// When the lock is not obtained, nothing is touched: the notes are empty and `*busy`, if given, is
// true.
std::vector<std::string> Store::Recover(bool* busy) {
  Lock lock(fd_);
  if (busy) *busy = !lock.held();
  if (!lock.held()) return {};
  Recovery recovery(fd_);
  // One listing serves all three loops. It still names files removed meanwhile, so the later loops
  // rely on the names' shape and on `recorded`.
  const std::vector<std::string> names = Names(fd_);
  // Nothing else runs while we hold the lock: every temporary is left over.
  for (const std::string& name : names) {
    if (IsTemporary(name)) unlinkat(fd_, name.c_str(), 0);
  }
  SyncDir(fd_);

  // An empty id leaves just ".record", so a record's name has 32 + 7 = 39 characters.
  const std::string suffix = RecordName("");
  std::set<std::string> recorded;
  for (const std::string& name : names) {
    if (name.size() != 32 + suffix.size() || name.compare(32, suffix.size(), suffix) != 0) continue;
    const std::string id = name.substr(0, 32);
    if (!IsId(id)) continue;
    // Noted before reading, so that the content of an unreadable record is not also reported as
    // having no record.
    recorded.insert(id);
    Record record;
    if (!ReadRecord(fd_, id, &record)) {
      recovery.notes.push_back(Say(_("The quarantine record \"%s\" cannot be read (%s); it is left "
                                     "as it is."),
                                   name.c_str(), Reason(errno).c_str()));
      continue;
    }
    switch (record.state) {
      case State::kPending:
        recovery.Pending(record);
        break;
      case State::kRestoring:
        recovery.Restoring(record);
        break;
      case State::kDeleting:
        recovery.Deleting(record);
        break;
      case State::kComplete:
        // Only presence is checked here; Restore compares the content with its digest.
        if (faccessat(fd_, id.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0)
          recovery.notes.push_back(Say(_("The quarantined copy of \"%s\" is missing; its entry "
                                         "can only be deleted."),
                                       Display(record.entry.path).c_str()));
        break;
    }
  }
  for (const std::string& name : names) {
    // Content without a record has no known path or owner to go back to, so it is only reported.
    if (IsId(name) && recorded.count(name) == 0)
      recovery.notes.push_back(Say(_("The quarantine holds the file \"%s\" without a record; it "
                                     "is left as it is."),
                                   name.c_str()));
  }
  return recovery.notes;
}

}  // namespace quarantine

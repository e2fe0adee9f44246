// Restoring on one file system: the exact file comes back, nothing at the
// target is ever replaced, no folder is made behind the user's back, and
// content that changed in the store is refused.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/unit/quarantine/Fixture.h"

namespace {

using quarantine::Outcome;
using quarantine::Result;
using quarantine::Store;
using testsupport::TempDir;

// Every test of this fixture starts with the file already moved into the store and its entry's id
// at hand. Members are built in the order they are declared, so `dir` must stay ahead of all that
// is made from it. It is also destroyed last, after the store.
struct QuarantineRestore : ::testing::Test {
  TempDir dir{"vt-q-restore"};
  std::unique_ptr<Store> store = qtest::OpenStore(dir / "quarantine");
  const std::string place = dir / "files";
  const std::string path = place + "/infected.doc";
  const std::string bytes = qtest::Content(300000);
  const timespec atime = qtest::Moment(1400000000, 5);
  const timespec mtime = qtest::Moment(1600000000, 999999999);
  std::string id;

  // A fatal failure here keeps the test body from running, so the tests can rely on `id`. The mode
  // 0754 is an unlikely default, so a restore that made up its own mode would be noticed.
  void SetUp() override {
    ASSERT_EQ(0, mkdir(place.c_str(), 0755));
    qtest::MakeFile(path, bytes, 0754, atime, mtime);
    const Result moved = store->Move(path, "Doc.Macro");
    ASSERT_TRUE(moved.ok()) << moved.message;
    id = moved.id;
  }

  // Takes the file as an argument because a restore may go to another name than `path`.
  void ExpectTimes(const std::string& file) { qtest::ExpectTimes(file, atime, mtime); }
};

TEST_F(QuarantineRestore, TheFileComesBackWithItsModeAndTimes) {
  const Result result = store->Restore(id);
  ASSERT_TRUE(result.ok()) << result.message;
  qtest::ExpectAtPlace(path, bytes, 0754);
  ExpectTimes(path);
  qtest::ExpectEmpty(*store);
  // The first restore removed the entry, so the same id must now fail instead of writing a second
  // copy.
  EXPECT_EQ(Outcome::kFailed, store->Restore(id).outcome) << "an entry is restored once";
}

TEST_F(QuarantineRestore, ASetUserIdFileGetsItsOwnerBack) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  qtest::OtherFs fs;
  // The case on one file system comes first, because the skip below leaves the whole test when
  // there is no second one.
  for (const bool crossing : {false, true}) {
    SCOPED_TRACE(crossing ? "from another file system" : "on one file system");
    if (crossing && !fs.ok()) GTEST_SKIP() << "no second file system: " << fs.reason();
    const std::string other = (crossing ? fs.path() : place) + "/owned";
    qtest::MakeFile(other, "owned bytes", 06755, atime, mtime);
    ASSERT_EQ(0, chown(other.c_str(), 4321, 8765));
    ASSERT_EQ(0, chmod(other.c_str(), 06755));  // chown clears the bits
    const Result moved = store->Move(other, "X");
    ASSERT_TRUE(moved.ok()) << moved.message;
    // Wherever a restore sets both, the owner has to come before the mode, as in the set-up above.
    // Otherwise chown() would clear the bits and 06755 would end as 0755.
    ASSERT_TRUE(store->Restore(moved.id).ok());
    struct stat st;
    ASSERT_EQ(0, lstat(other.c_str(), &st));
    EXPECT_EQ(4321u, st.st_uid);
    EXPECT_EQ(8765u, st.st_gid);
    // The mask drops the file type, which st_mode holds as well, and keeps the permission, set-id
    // and sticky bits.
    EXPECT_EQ(06755u, st.st_mode & 07777);
    EXPECT_EQ("owned bytes", testsupport::ReadFile(other));
  }
}

// A user who quarantines a file of someone else (in a folder of their own)
// keeps a copy of their own, which comes back as theirs: without its
// owner, a set-user-id bit must not come back with it.
TEST(QuarantineRestoreAsUser, AnotherUsersFileComesBackWithoutItsSetUserIdBit) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can act as two other users";
  constexpr uid_t kUser = 4321, kOther = 5555;
  // The outer folder is open to others so that the child can still pass through it once it has
  // given up root.
  TempDir top("vt-q-user", 0755);
  const std::string home = top / "home", file = home + "/tool";
  ASSERT_EQ(0, mkdir(home.c_str(), 0700));
  // Owning the folder is what lets kUser take away a file that belongs to kOther. Reading it is
  // allowed by the file's own mode, 04755.
  ASSERT_EQ(0, chown(home.c_str(), kUser, kUser));
  qtest::MakeFile(file, "tool bytes", 0644, qtest::Moment(1, 0), qtest::Moment(2, 0));
  ASSERT_EQ(0, chown(file.c_str(), kOther, kOther));
  ASSERT_EQ(0, chmod(file.c_str(), 04755));

  // Giving up root cannot be undone, so it happens in a child, and the parent stays root to look
  // at the result. The child drops its groups first and its user id last, since after setuid() it
  // could no longer change the others.
  const pid_t pid = fork();
  ASSERT_LE(0, pid);
  if (pid == 0) {
    // Only plain exits here: the child must not run the parent's tests.
    if (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0) _exit(10);
    std::string message;
    std::unique_ptr<Store> store = Store::Open(home + "/quarantine", &message);
    if (!store) _exit(11);
    const Result moved = store->Move(file, "X");
    if (!moved.ok()) _exit(12);
    struct stat content;
    // A renamed file would still belong to kOther, so kUser as the owner proves that the store
    // holds a copy. Mode 0400 shows that the copy is sealed, without the set-user-id bit.
    if (lstat((store->folder() + "/" + moved.id).c_str(), &content) != 0 ||
        content.st_uid != kUser || (content.st_mode & 07777) != 0400)
      _exit(13);
    // Each step that can fail has its own exit code, which is how the parent learns where the
    // child stopped.
    _exit(store->Restore(moved.id).ok() ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  // A child killed by a signal has no exit status to read, so this must hold before WEXITSTATUS is
  // used.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status)) << "10: no user, 11: open, 12: move, 13: not sealed, 14: "
                                       "restore";
  struct stat st;
  ASSERT_EQ(0, lstat(file.c_str(), &st));
  EXPECT_EQ(kUser, st.st_uid);
  // Of 04755 only the set-user-id bit is gone. Kept on a file now owned by kUser, it would let
  // others run the program as kUser.
  EXPECT_EQ(0755u, st.st_mode & 07777);
  EXPECT_EQ("tool bytes", testsupport::ReadFile(file));
}

// All cases use the same entry, which works only because a refused restore leaves it whole.
TEST_F(QuarantineRestore, AFileNowAtThePlaceIsNeverReplaced) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a new file", [&] { ASSERT_TRUE(testsupport::WriteFile(path, "the user's new file")); }},
      {"an empty file", [&] { ASSERT_TRUE(testsupport::WriteFile(path, "")); }},
      {"a dangling link", [&] { ASSERT_EQ(0, symlink("/nonexistent", path.c_str())); }},
      {"a folder", [&] { ASSERT_EQ(0, mkdir(path.c_str(), 0755)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    struct stat before;
    // lstat() looks at the link itself, while stat() would fail on the dangling one.
    ASSERT_EQ(0, lstat(path.c_str(), &before));
    const std::string was = testsupport::ReadFile(path);
    const Result result = store->Restore(id);
    EXPECT_EQ(Outcome::kExists, result.outcome);
    EXPECT_NE(std::string::npos, result.message.find("exists already")) << result.message;
    EXPECT_NE(std::string::npos, result.message.find(path)) << result.message;
    struct stat after;
    ASSERT_EQ(0, lstat(path.c_str(), &after));
    // The inode number shows that nothing was put in place of the old object, and the content
    // compared next shows that it was not written over.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(was, testsupport::ReadFile(path));
    qtest::ExpectQuarantined(*store, path, bytes);
    // One of the cases makes a folder, which a plain unlink() would not remove.
    testsupport::RemoveTree(path);
  }
  // The user picks another name: the file goes there, the other stays.
  ASSERT_TRUE(testsupport::WriteFile(path, "the user's new file"));
  const std::string renamed = place + "/infected (restored).doc";
  // A target given here takes the place of the recorded path, so the file still sitting at `path`
  // no longer matters.
  const Result result = store->Restore(id, renamed);
  ASSERT_TRUE(result.ok()) << result.message;
  qtest::ExpectAtPlace(renamed, bytes, 0754);
  ExpectTimes(renamed);
  EXPECT_EQ("the user's new file", testsupport::ReadFile(path));
  qtest::ExpectEmpty(*store);
}

TEST_F(QuarantineRestore, AMissingFolderIsReportedNotMade) {
  // rmdir() only removes an empty folder, and this one is empty because the set-up moved its only
  // file into the store.
  ASSERT_EQ(0, rmdir(place.c_str()));
  // The first round names no target, so the recorded path counts, whose folder was just removed.
  // The second names a path with two missing levels.
  for (const std::string& target : {std::string(), dir / "elsewhere/deeper/name"}) {
    SCOPED_TRACE(target);
    const Result result = store->Restore(id, target);
    EXPECT_EQ(Outcome::kNoFolder, result.outcome);
    EXPECT_NE(std::string::npos, result.message.find("does not exist")) << result.message;
    qtest::ExpectQuarantined(*store, path, bytes);
  }
  EXPECT_FALSE(testsupport::Exists(place));
  EXPECT_FALSE(testsupport::Exists(dir / "elsewhere"));
  ASSERT_TRUE(testsupport::WriteFile(dir / "plain", ""));
  // Looking up a name below a plain file fails with another system error than a missing folder
  // does, yet the outcome has to be the same.
  EXPECT_EQ(Outcome::kNoFolder, store->Restore(id, dir / "plain/name").outcome)
      << "a file where a folder should be";
  // What a relative name means depends on the working directory of the process, so it is refused
  // outright and not reported as a missing folder.
  EXPECT_EQ(Outcome::kRefused, store->Restore(id, "relative/name").outcome);
  qtest::ExpectQuarantined(*store, path, bytes);
}

TEST_F(QuarantineRestore, ATamperedEntryIsRefusedAndKept) {
  const std::string content = store->folder() + "/" + id;
  std::string changed = bytes;
  // Flipping one bit leaves the length as it was, so only the checksum can tell the difference.
  changed[123456] ^= 1;
  struct Case {
    const char* what;
    std::function<void()> tamper;
    Outcome outcome;
    const char* reason;
  };
  // Changed bytes end as a mismatch, and content that cannot be opened as a file of its own ends
  // as a failure. The link leads to the right bytes, so its checksum would match, and it is
  // refused for being a link.
  const Case cases[] = {
      {"one bit flipped",
       [&] {
         // Stored content has mode 0400, so without root its owner could not write to it before
         // this.
         chmod(content.c_str(), 0600);
         ASSERT_TRUE(testsupport::WriteFile(content, changed));
       },
       Outcome::kMismatch, "checksum does not match"},
      {"cut short",
       [&] {
         chmod(content.c_str(), 0600);
         ASSERT_EQ(0, truncate(content.c_str(), 1000));
       },
       Outcome::kMismatch, "checksum does not match"},
      {"replaced by a link to the original bytes",
       [&] {
         ASSERT_TRUE(testsupport::WriteFile(dir / "copy", bytes));
         ASSERT_EQ(0, rename(content.c_str(), (dir / "aside").c_str()));
         ASSERT_EQ(0, symlink((dir / "copy").c_str(), content.c_str()));
       },
       Outcome::kFailed, "cannot be read"},
      {"gone", [&] { ASSERT_EQ(0, rename(content.c_str(), (dir / "aside").c_str())); },
       Outcome::kFailed, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.tamper();
    const Result result = store->Restore(id);
    EXPECT_EQ(c.outcome, result.outcome);
    EXPECT_NE(std::string::npos, result.message.find(c.reason)) << result.message;
    EXPECT_FALSE(testsupport::Exists(path)) << "tampered content was restored";
    EXPECT_EQ(1u, store->List().size()) << "the entry must stay for the user to judge";
    // Put the real content back for the next case.
    unlink(content.c_str());
    ASSERT_TRUE(testsupport::WriteFile(content, bytes));
    chmod(content.c_str(), 0400);
  }
  // The same entry restores once its bytes are right again, so none of the refusals spoiled the
  // record. The mode 0754 must come from that record, as the content file has 0400.
  EXPECT_TRUE(store->Restore(id).ok());
  qtest::ExpectAtPlace(path, bytes, 0754);
}

// The content is untouched here. Record and content must agree, whichever of them was changed.
TEST_F(QuarantineRestore, ARecordWhoseDigestWasChangedIsRefused) {
  const std::string record = store->folder() + "/" + id + ".record";
  std::string text = testsupport::ReadFile(record);
  const std::string::size_type at = text.find("sha256=");
  ASSERT_NE(std::string::npos, at);
  // "sha256=" is 7 characters long, so at + 7 is the first digit of the digest. It becomes another
  // valid digit, so the record still parses and the restore gets as far as comparing checksums.
  text[at + 7] = text[at + 7] == '0' ? '1' : '0';
  ASSERT_TRUE(testsupport::WriteFile(record, text));
  EXPECT_EQ(Outcome::kMismatch, store->Restore(id).outcome);
  EXPECT_FALSE(testsupport::Exists(path));
}

}  // namespace

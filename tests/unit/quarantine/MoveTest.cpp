// Moving files into the store on one file system, what it refuses, and
// names of every kind coming back exactly.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "tests/unit/quarantine/Fixture.h"

namespace {

using quarantine::Entry;
using quarantine::Outcome;
using quarantine::Result;
using quarantine::Store;
using testsupport::TempDir;

// `place` lies in the same temporary folder as the store, so these moves stay on one file system.
struct QuarantineMove : ::testing::Test {
  TempDir dir{"vt-q-move"};
  std::unique_ptr<Store> store = qtest::OpenStore(dir / "quarantine");
  const std::string place = dir / "files";
  // The two times differ in seconds and nanoseconds, so swapped or truncated times would show.
  const timespec atime = qtest::Moment(1500000000, 111111111);
  const timespec mtime = qtest::Moment(1600000000, 987654321);

  void SetUp() override { ASSERT_EQ(0, mkdir(place.c_str(), 0755)); }
};

TEST_F(QuarantineMove, TheFileGoesIntoTheStoreWithItsRecord) {
  const std::string path = place + "/eicar.com";
  const std::string bytes = qtest::Content(70000);
  qtest::MakeFile(path, bytes, 0751, atime, mtime);
  struct stat before;
  // Taken before the move, as the owner and group cannot be read from the path afterwards.
  ASSERT_EQ(0, stat(path.c_str(), &before));
  // Whole seconds, the unit of Entry::quarantined. The time recorded must lie between this and the
  // clock after the move, both ends included.
  const std::int64_t start = g_get_real_time() / G_USEC_PER_SEC;

  const Result result = store->Move(path, "Eicar-Test-Signature");
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_TRUE(result.message.empty());
  EXPECT_FALSE(testsupport::Exists(path));
  const std::string id = qtest::ExpectQuarantined(*store, path, bytes);
  EXPECT_EQ(result.id, id);
  // The id is 32 lowercase hex digits and also the name of the content file; the record adds
  // ".record" to it.
  EXPECT_EQ(32u, id.size());
  EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789abcdef"));

  const Entry e = store->List().at(0);
  EXPECT_EQ("Eicar-Test-Signature", e.detection);
  // 0751 is not a mode files usually get by default, so a default put in the record would not pass
  // for it.
  EXPECT_EQ(0751u, e.mode);
  EXPECT_EQ(before.st_uid, e.uid);
  EXPECT_EQ(before.st_gid, e.gid);
  EXPECT_EQ(atime.tv_sec, e.atime.tv_sec);
  EXPECT_EQ(atime.tv_nsec, e.atime.tv_nsec);
  EXPECT_EQ(mtime.tv_sec, e.mtime.tv_sec);
  EXPECT_EQ(mtime.tv_nsec, e.mtime.tv_nsec);
  EXPECT_GE(e.quarantined, start);
  EXPECT_LE(e.quarantined, g_get_real_time() / G_USEC_PER_SEC);
  EXPECT_EQ(bytes.size(), store->TotalSize());

  struct stat record;
  ASSERT_EQ(0, lstat((store->folder() + "/" + id + ".record").c_str(), &record));
  // The record stays writable for its owner, unlike the content, which ExpectQuarantined wants at
  // 0400.
  EXPECT_EQ(0600u, record.st_mode & 07777);
}

TEST_F(QuarantineMove, EntriesAddUpAndDeleteRemovesOneForGood) {
  const std::string a = place + "/a", b = place + "/b";
  qtest::MakeFile(a, qtest::Content(1000, 1), 0644, atime, mtime);
  qtest::MakeFile(b, qtest::Content(2345, 2), 0644, atime, mtime);
  const Result ra = store->Move(a, "A");
  const Result rb = store->Move(b, "B");
  ASSERT_TRUE(ra.ok() && rb.ok()) << ra.message << rb.message;
  EXPECT_EQ(2u, store->List().size());
  // 1000 + 2345 bytes; after the first entry is deleted, 2345 must remain.
  EXPECT_EQ(3345u, store->TotalSize());

  ASSERT_TRUE(store->Delete(ra.id).ok());
  EXPECT_EQ(rb.id, store->List().at(0).id);
  EXPECT_EQ(2345u, store->TotalSize());
  EXPECT_EQ((std::vector<std::string>{rb.id, rb.id + ".record"}),
            testsupport::ListDir(store->folder()));
  EXPECT_FALSE(testsupport::Exists(a)) << "deleting an entry does not restore it";

  // A second delete of the same id must report a failure, not pass as done already.
  const Result again = store->Delete(ra.id);
  EXPECT_EQ(Outcome::kFailed, again.outcome);
  EXPECT_NE(std::string::npos, again.message.find("no longer in the quarantine"));
  // A path in place of an id must fail as well, not be followed out of the store's folder.
  EXPECT_EQ(Outcome::kFailed, store->Delete("../../etc/passwd").outcome);
}

// Each case may create something at place/thing and returns the path to hand to Move. Things that
// exist but are not regular files, and relative paths, are refused; paths that cannot be opened as
// a file fail with the system's reason. Either way the thing, the victim and the store must be as
// before.
TEST_F(QuarantineMove, OnlyRegularFilesAreTaken) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> make;  // returns the path to move
    Outcome outcome;
    const char* reason;
  };
  const std::string victim = place + "/victim";
  const Case cases[] = {
      {"a link to a file",
       [&](const std::string& p) {
         symlink(victim.c_str(), p.c_str());
         return p;
       },
       Outcome::kRefused, "is a link"},
      {"a dangling link",
       [](const std::string& p) {
         symlink("/nonexistent/file", p.c_str());
         return p;
       },
       Outcome::kRefused, "is a link"},
      {"a folder",
       [](const std::string& p) {
         mkdir(p.c_str(), 0755);
         return p;
       },
       Outcome::kRefused, "not a regular file"},
      {"a named pipe",
       [](const std::string& p) {
         mkfifo(p.c_str(), 0644);
         return p;
       },
       Outcome::kRefused, "not a regular file"},
      {"a socket",
       [](const std::string& p) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // Copies at most one byte less than the field holds; as the address was zeroed, the name
         // stays terminated.
         p.copy(address.sun_path, sizeof address.sun_path - 1);
         bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
         // Closing the descriptor leaves the socket's name in the folder, which is what the case
         // needs.
         close(fd);
         return p;
       },
       Outcome::kRefused, "not a regular file"},
      {"a relative path", [](const std::string&) { return std::string("files/victim"); },
       Outcome::kRefused, "full path"},
      {"a missing file", [](const std::string& p) { return p; }, Outcome::kFailed, "No such file"},
      {"a file in a missing folder", [](const std::string& p) { return p + "/under"; },
       Outcome::kFailed, "No such file"},
      {"a path ending in a slash", [&](const std::string&) { return victim + "/"; },
       Outcome::kFailed, "Invalid argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, since the link and the trailing slash cases lead to it.
    qtest::MakeFile(victim, "the target", 0644, atime, mtime);
    const std::string thing = place + "/thing";
    const std::string path = c.make(thing);
    struct stat before {};
    // lstat() looks at the link itself, so a dangling link counts as existing. Cases that create
    // nothing give false here, and must give false again after the move.
    const bool existed = lstat(thing.c_str(), &before) == 0;
    const Result result = store->Move(path, "X");
    EXPECT_EQ(c.outcome, result.outcome);
    EXPECT_NE(std::string::npos, result.message.find(c.reason)) << result.message;
    struct stat after {};
    EXPECT_EQ(existed, lstat(thing.c_str(), &after) == 0) << "the refused thing moved";
    if (existed) {
      // The same inode shows that the thing was left alone, not taken away and made again.
      EXPECT_EQ(before.st_ino, after.st_ino);
    }
    qtest::ExpectAtPlace(victim, "the target", 0644);
    qtest::ExpectEmpty(*store);
    // Frees the name, as symlink(), mkdir(), mkfifo() and bind() would fail on one that exists.
    testsupport::RemoveTree(thing);
  }
}

// Only the name given goes; the file's other names keep their bytes and
// mode, and the store's copy is a file of its own.
TEST_F(QuarantineMove, AFileWithOtherNamesKeepsThem) {
  const std::string path = place + "/infected", other = place + "/other name";
  const std::string bytes = qtest::Content(200000, 4);
  qtest::MakeFile(path, bytes, 0755, atime, mtime);
  // Both names now lead to one inode, so a change of mode or bytes through one would show through
  // the other.
  ASSERT_EQ(0, link(path.c_str(), other.c_str()));
  const Result moved = store->Move(path, "X");
  ASSERT_TRUE(moved.ok()) << moved.message;
  EXPECT_FALSE(testsupport::Exists(path));
  qtest::ExpectAtPlace(other, bytes, 0755);
  qtest::ExpectQuarantined(*store, path, bytes);
  struct stat kept, content;
  ASSERT_EQ(0, lstat(other.c_str(), &kept));
  ASSERT_EQ(0, lstat((store->folder() + "/" + moved.id).c_str(), &content));
  // Had the inode itself been renamed into the store, sealing it to 0400 would have changed the
  // mode of the other name too.
  EXPECT_NE(kept.st_ino, content.st_ino);
  // Only the other name is left on the inode: the infected one was removed and the store holds no
  // link to it.
  EXPECT_EQ(1u, kept.st_nlink);
  ASSERT_TRUE(store->Restore(moved.id).ok());
  qtest::ExpectAtPlace(path, bytes, 0755);
}

TEST_F(QuarantineMove, AFileInTheStoreIsNotTakenAgain) {
  const std::string path = place + "/f";
  qtest::MakeFile(path, "bytes", 0644, atime, mtime);
  const Result first = store->Move(path, "X");
  ASSERT_TRUE(first.ok()) << first.message;
  const Result again = store->Move(store->folder() + "/" + first.id, "X");
  EXPECT_EQ(Outcome::kRefused, again.outcome);
  EXPECT_NE(std::string::npos, again.message.find("in the quarantine already"));
  // The refused move must not have touched the entry: it still names the original path and not the
  // one inside the store.
  qtest::ExpectQuarantined(*store, path, "bytes");
}

TEST_F(QuarantineMove, AStoreHeldByAnotherProgramIsBusy) {
  const std::string path = place + "/f";
  qtest::MakeFile(path, "bytes", 0644, atime, mtime);
  const Result moved = store->Move(path, "X");
  ASSERT_TRUE(moved.ok());
  const std::string other = place + "/g";
  qtest::MakeFile(other, "other bytes", 0644, atime, mtime);

  // flock() locks belong to the open file description, so a second open() in this same process
  // conflicts with the store's lock as another program's would.
  const int holder = open(store->folder().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(0, flock(holder, LOCK_EX));
  EXPECT_EQ(Outcome::kBusy, store->Move(other, "X").outcome);
  EXPECT_EQ(Outcome::kBusy, store->Restore(moved.id).outcome);
  EXPECT_EQ(Outcome::kBusy, store->Delete(moved.id).outcome);
  bool busy = false;
  // An empty result alone could also mean there was nothing to recover; the flag tells the two
  // apart.
  EXPECT_TRUE(store->Recover(&busy).empty());
  EXPECT_TRUE(busy);
  EXPECT_EQ(1u, store->List().size()) << "listing needs no lock";
  // Closing the only descriptor of that open releases the lock.
  close(holder);

  qtest::ExpectAtPlace(other, "other bytes", 0644);
  EXPECT_TRUE(store->Move(other, "X").ok());
  // `busy` is still true from the call above, so Recover has to set it to false itself.
  store->Recover(&busy);
  EXPECT_FALSE(busy);
}

// Names of every kind, each moved in and restored, byte for byte.
TEST_F(QuarantineMove, OddNamesComeBackExactly) {
  // NAME_MAX is the longest name a single folder entry may have.
  const std::string longName(NAME_MAX, 'n');
  // Deeper than PATH_MAX: no single system call may be handed the path.
  std::string deep = place;
  while (deep.size() < PATH_MAX + 200) deep += "/" + std::string(200, 'd');
  // Each round above adds 201 characters until the path has at least PATH_MAX + 200, which is 4296
  // with Linux's 4096. mkdir() would refuse such a path, so MakeFolders goes down one folder at a
  // time.
  qtest::MakeFolders(place, deep);
  const std::string names[] = {
      place + "/not-utf8-\xff\xfe\x80",
      place + "/line\nbreak\r\n",
      place + "/-leading-dash",
      place + "/--",
      place + "/%41 percent %",
      place + "/ spaces  and\ttabs ",
      place + "/quote\"apostrophe'back\\slash=equals",
      place + "/" + longName,
      deep + "/" + longName,
      place + "/\xd0\xb2\xd0\xb8\xd1\x80\xd1\x83\xd1\x81.exe",
  };
  // The detection name is free text as well: a line break, a byte that is not UTF-8 and a percent
  // sign must survive the record.
  const std::string detection = "Multi\nline \xff detection %";
  for (const std::string& name : names) {
    // PrintToString escapes the odd bytes, so the trace of a failure stays readable.
    SCOPED_TRACE(::testing::PrintToString(name.substr(place.size())));
    // Size and seed both follow the length of the name, so names of different lengths get
    // different contents.
    const std::string bytes = qtest::Content(5000 + name.size(), name.size());
    qtest::MakeFile(name, bytes, 0640, atime, mtime);
    const Result moved = store->Move(name, detection);
    ASSERT_TRUE(moved.ok()) << moved.message;
    struct stat st;
    // Uses the fixture's Stat because a plain lstat() of the deep path would fail with
    // ENAMETOOLONG and look as if the file were gone.
    EXPECT_FALSE(qtest::Stat(name, &st));
    qtest::ExpectQuarantined(*store, name, bytes);
    EXPECT_EQ(detection, store->List().at(0).detection);

    const Result restored = store->Restore(moved.id);
    ASSERT_TRUE(restored.ok()) << restored.message;
    qtest::ExpectAtPlace(name, bytes, 0640);
    ASSERT_TRUE(qtest::Stat(name, &st));
    EXPECT_EQ(mtime.tv_nsec, st.st_mtim.tv_nsec);
    // A restore takes the entry out of the store, which also lets the next name start with an
    // empty one.
    qtest::ExpectEmpty(*store);
  }
}

}  // namespace

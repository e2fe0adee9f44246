// Moves and restores between two file systems, and the ways they fail
// without losing the file: a full disk, a read-only store, an original
// that cannot be removed.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/unit/quarantine/Fixture.h"

namespace {

using quarantine::Outcome;
using quarantine::Result;
using quarantine::Store;
using testsupport::TempDir;

constexpr std::size_t kSize = 300000;  // several copy chunks

#define REQUIRE_OTHER_FS(fs) \
  if (!(fs).ok()) GTEST_SKIP() << "no second file system: " << (fs).reason()
#define REQUIRE_OWN_TMPFS(fs) \
  if (!(fs).mounted()) GTEST_SKIP() << "no tmpfs of our own: " << (fs).reason()

struct QuarantineOtherFs : ::testing::Test {
  TempDir dir{"vt-q-otherfs"};
  const timespec atime = qtest::Moment(1300000000, 1);
  const timespec mtime = qtest::Moment(1650000000, 424242424);
  const std::string bytes = qtest::Content(kSize, 7);

  void ExpectTimes(const std::string& file) {
    struct stat st;
    ASSERT_EQ(0, lstat(file.c_str(), &st));
    EXPECT_EQ(atime.tv_sec, st.st_atim.tv_sec);
    EXPECT_EQ(atime.tv_nsec, st.st_atim.tv_nsec);
    EXPECT_EQ(mtime.tv_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(mtime.tv_nsec, st.st_mtim.tv_nsec);
  }
};

TEST_F(QuarantineOtherFs, AFileCrossesOverAndComesBackExactly) {
  qtest::OtherFs fs;
  REQUIRE_OTHER_FS(fs);
  std::unique_ptr<Store> store = qtest::OpenStore(dir / "quarantine");
  const std::string path = fs / "on-other-fs.bin";
  qtest::MakeFile(path, bytes, 0640, atime, mtime);

  const Result moved = store->Move(path, "X");
  ASSERT_TRUE(moved.ok()) << moved.message;
  EXPECT_FALSE(testsupport::Exists(path));
  qtest::ExpectQuarantined(*store, path, bytes);
  EXPECT_EQ(std::vector<std::string>(), testsupport::ListDir(fs.path()));

  const Result restored = store->Restore(moved.id);
  ASSERT_TRUE(restored.ok()) << restored.message;
  qtest::ExpectAtPlace(path, bytes, 0640);
  ExpectTimes(path);
  qtest::ExpectEmpty(*store);
  EXPECT_EQ(std::vector<std::string>{"on-other-fs.bin"}, testsupport::ListDir(fs.path()))
      << "the restore's temporary copy stayed";
}

TEST_F(QuarantineOtherFs, AStoreOnTheOtherSideWorksToo) {
  qtest::OtherFs fs;
  REQUIRE_OTHER_FS(fs);
  std::unique_ptr<Store> store = qtest::OpenStore(fs / "quarantine");
  const std::string path = dir / "here.bin";
  qtest::MakeFile(path, bytes, 0600, atime, mtime);
  const Result moved = store->Move(path, "X");
  ASSERT_TRUE(moved.ok()) << moved.message;
  qtest::ExpectQuarantined(*store, path, bytes);
  // Restored under another name, to its own folder on /tmp.
  const Result restored = store->Restore(moved.id, dir / "back.bin");
  ASSERT_TRUE(restored.ok()) << restored.message;
  qtest::ExpectAtPlace(dir / "back.bin", bytes, 0600);
  ExpectTimes(dir / "back.bin");
}

TEST_F(QuarantineOtherFs, AFullDiskLeavesTheOriginalWhereItWas) {
  struct Case {
    const char* what;
    std::uint64_t limit;  // bytes a file may reach
    bool crossing;        // move from another file system
    const char* reason;
  };
  const Case cases[] = {
      {"no room even for the record", 0, false, "cannot record it"},
      {"no room even for the record, from afar", 0, true, "cannot record it"},
      {"no room for the copy", 64 * 1024, true, "not enough room"},
      {"room for all but the last byte", kSize - 1, true, "not enough room"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qtest::OtherFs fs;
    if (c.crossing) REQUIRE_OTHER_FS(fs);
    TempDir here("vt-q-full");
    std::unique_ptr<Store> store = qtest::OpenStore(here / "quarantine");
    const std::string path = (c.crossing ? fs.path() : here.path()) + "/big.bin";
    qtest::MakeFile(path, bytes, 0644, atime, mtime);
    Result result;
    {
      qtest::FileSizeLimit limit(c.limit);
      result = store->Move(path, "X");
    }
    EXPECT_EQ(Outcome::kFailed, result.outcome);
    EXPECT_NE(std::string::npos, result.message.find(c.reason)) << result.message;
    EXPECT_NE(std::string::npos, result.message.find("File too large")) << result.message;
    qtest::ExpectAtPlace(path, bytes, 0644);
    qtest::ExpectEmpty(*store);
  }
}

TEST_F(QuarantineOtherFs, AFullFileSystemLeavesTheOriginalWhereItWas) {
  qtest::OtherFs fs(128 * 1024);
  REQUIRE_OWN_TMPFS(fs);
  std::unique_ptr<Store> store = qtest::OpenStore(fs / "quarantine");
  const std::string path = dir / "big.bin";
  qtest::MakeFile(path, bytes, 0644, atime, mtime);
  const Result result = store->Move(path, "X");
  EXPECT_EQ(Outcome::kFailed, result.outcome);
  EXPECT_NE(std::string::npos, result.message.find("not enough room")) << result.message;
  qtest::ExpectAtPlace(path, bytes, 0644);
  qtest::ExpectEmpty(*store);
}

TEST_F(QuarantineOtherFs, ARestoreWithoutRoomKeepsTheEntry) {
  qtest::OtherFs fs;
  REQUIRE_OTHER_FS(fs);
  std::unique_ptr<Store> store = qtest::OpenStore(dir / "quarantine");
  const std::string path = fs / "big.bin";
  qtest::MakeFile(path, bytes, 0644, atime, mtime);
  const Result moved = store->Move(path, "X");
  ASSERT_TRUE(moved.ok()) << moved.message;
  Result result;
  {
    qtest::FileSizeLimit limit(64 * 1024);
    result = store->Restore(moved.id);
  }
  EXPECT_EQ(Outcome::kFailed, result.outcome);
  EXPECT_NE(std::string::npos, result.message.find("not enough room")) << result.message;
  EXPECT_EQ(std::vector<std::string>(), testsupport::ListDir(fs.path())) << "a partial copy stayed";
  qtest::ExpectQuarantined(*store, path, bytes);
  EXPECT_TRUE(store->Restore(moved.id).ok()) << "the entry is whole for a later try";
  qtest::ExpectAtPlace(path, bytes, 0644);
}

TEST_F(QuarantineOtherFs, AReadOnlyStoreLeavesTheOriginalWhereItWas) {
  qtest::OtherFs fs;
  REQUIRE_OWN_TMPFS(fs);
  std::unique_ptr<Store> store = qtest::OpenStore(fs / "quarantine");
  ASSERT_TRUE(fs.MakeReadOnly());
  for (const std::string& path : {dir / "here.bin"}) {
    qtest::MakeFile(path, bytes, 0644, atime, mtime);
    const Result result = store->Move(path, "X");
    EXPECT_EQ(Outcome::kFailed, result.outcome);
    EXPECT_NE(std::string::npos, result.message.find("Read-only file system")) << result.message;
    qtest::ExpectAtPlace(path, bytes, 0644);
    qtest::ExpectEmpty(*store);
  }
}

TEST_F(QuarantineOtherFs, AnOriginalThatCannotBeRemovedIsNotCopied) {
  qtest::OtherFs fs;
  REQUIRE_OWN_TMPFS(fs);
  const std::string path = fs / "stuck.bin";
  qtest::MakeFile(path, bytes, 0644, atime, mtime);
  ASSERT_TRUE(fs.MakeReadOnly());
  std::unique_ptr<Store> store = qtest::OpenStore(dir / "quarantine");
  const Result result = store->Move(path, "X");
  EXPECT_EQ(Outcome::kFailed, result.outcome);
  EXPECT_NE(std::string::npos, result.message.find("cannot be removed from its place"))
      << result.message;
  EXPECT_NE(std::string::npos, result.message.find("Read-only file system")) << result.message;
  qtest::ExpectAtPlace(path, bytes, 0644);
  qtest::ExpectEmpty(*store);
}

TEST_F(QuarantineOtherFs, ACancelledCopyLeavesNoTrace) {
  qtest::OtherFs fs;
  REQUIRE_OTHER_FS(fs);
  std::unique_ptr<Store> store = qtest::OpenStore(dir / "quarantine");
  const std::string path = fs / "big.bin";
  qtest::MakeFile(path, bytes, 0644, atime, mtime);
  std::uint64_t seen = 0;
  const Result result = store->Move(path, "X", [&seen](std::uint64_t done, std::uint64_t total) {
    EXPECT_EQ(kSize, total);
    EXPECT_GT(done, seen);
    seen = done;
    return done < kSize / 2;
  });
  EXPECT_EQ(Outcome::kCancelled, result.outcome);
  EXPECT_NE(std::string::npos, result.message.find("cancelled")) << result.message;
  EXPECT_LT(seen, kSize);
  qtest::ExpectAtPlace(path, bytes, 0644);
  qtest::ExpectEmpty(*store);

  // Cancelling a restore leaves the entry and no partial copy.
  const Result moved = store->Move(path, "X");
  ASSERT_TRUE(moved.ok()) << moved.message;
  const Result restore =
      store->Restore(moved.id, std::string(), [](std::uint64_t, std::uint64_t) { return false; });
  EXPECT_EQ(Outcome::kCancelled, restore.outcome);
  EXPECT_EQ(std::vector<std::string>(), testsupport::ListDir(fs.path()));
  qtest::ExpectQuarantined(*store, path, bytes);
}

}  // namespace

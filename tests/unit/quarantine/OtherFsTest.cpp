// Moves and restores between two file systems, and the ways they fail
// without losing the file: a full disk, a read-only store, an original
// that cannot be removed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "tests/unit/quarantine/Fixture.h"

namespace {

using quarantine::Outcome;
using quarantine::Result;
using quarantine::Store;
using testsupport::TempDir;

constexpr std::size_t kSize = 300000;  // several copy chunks

#define REQUIRE_OTHER_FS(fs)                                                    \
  do {                                                                          \
    if (!(fs).ok()) GTEST_SKIP() << "no second file system: " << (fs).reason(); \
  } while (false)
#define REQUIRE_OWN_TMPFS(fs)                                                      \
  do {                                                                             \
    if (!(fs).mounted()) GTEST_SKIP() << "no tmpfs of our own: " << (fs).reason(); \
  } while (false)

struct QuarantineOtherFs : ::testing::Test {
  TempDir dir{"vt-q-otherfs"};
  const timespec atime = qtest::Moment(1300000000, 1);
  const timespec mtime = qtest::Moment(1650000000, 424242424);
  const std::string bytes = qtest::Content(kSize, 7);

  void ExpectTimes(const std::string& file) { qtest::ExpectTimes(file, atime, mtime); }

  // A failed move of `path` (made with `bytes`, mode 0644) that says the
  // `reasons` and leaves the file where it was and the store empty.
  void ExpectNotMoved(const Result& result, const Store& store, const std::string& path,
                      std::initializer_list<const char*> reasons) {
    EXPECT_EQ(Outcome::kFailed, result.outcome);
    for (const char* reason : reasons)
      EXPECT_NE(std::string::npos, result.message.find(reason)) << result.message;
    qtest::ExpectAtPlace(path, bytes, 0644);
    qtest::ExpectEmpty(store);
  }
};

// Across two file systems either way, and across a bind mount, which shows
// one file system twice: the same device, yet rename() refuses to cross.
TEST_F(QuarantineOtherFs, AFileCrossesOverAndComesBackExactly) {
  qtest::OtherFs fs;
  ASSERT_EQ(0, mkdir((dir / "real").c_str(), 0755));
  ASSERT_EQ(0, mkdir((dir / "bound").c_str(), 0755));
  qtest::BindMount bind(dir / "real", dir / "bound");
  struct Case {
    const char* what;
    bool ready;
    std::string reason;  // why not, when not ready
    std::string store;
    std::string path;
    std::string target;  // restored to, as the system names it
  };
  const Case cases[] = {
      {"from another file system", fs.ok(), fs.reason(), dir / "q1", fs / "a.bin", fs / "a.bin"},
      {"into a store on another file system", fs.ok(), fs.reason(), fs / "q2", dir / "b.bin",
       dir / "b.bin"},
      {"across a bind mount", bind.ok(), bind.reason(), dir / "q3", dir / "bound/c.bin",
       dir / "real/c.bin"},
  };
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.ready) {
      skipped += std::string(c.what) + ": " + c.reason + "; ";
      continue;
    }
    std::unique_ptr<Store> store = qtest::OpenStore(c.store);
    qtest::MakeFile(c.path, bytes, 0640, atime, mtime);
    const std::string folder = c.target.substr(0, c.target.rfind('/'));
    const std::string name = c.target.substr(folder.size() + 1);

    const Result moved = store->Move(c.path, "X");
    ASSERT_TRUE(moved.ok()) << moved.message;
    EXPECT_FALSE(testsupport::Exists(c.target));
    qtest::ExpectQuarantined(*store, c.path, bytes);

    const Result restored = store->Restore(moved.id);
    ASSERT_TRUE(restored.ok()) << restored.message;
    ExpectTimes(c.target);
    qtest::ExpectAtPlace(c.target, bytes, 0640);
    qtest::ExpectEmpty(*store);
    const std::vector<std::string> left = testsupport::ListDir(folder);
    EXPECT_EQ(1, std::count(left.begin(), left.end(), name));
    for (const std::string& other : left)
      EXPECT_EQ(std::string::npos, other.find("vantor-restore")) << "a temporary copy stayed";
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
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
    ExpectNotMoved(result, *store, path, {c.reason, "File too large"});
  }
}

// A restore that cannot write its copy: the entry stays whole, and no
// partial copy is left at the place.
TEST_F(QuarantineOtherFs, ARestoreThatCannotWriteKeepsTheEntry) {
  struct Case {
    const char* what;
    bool readOnly;  // the place read-only, else a file size limit
    const char* reason;
  };
  const Case cases[] = {
      {"no room", false, "not enough room"},
      {"a read-only place", true, "Read-only file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qtest::OtherFs fs;
    if (c.readOnly) {
      REQUIRE_OWN_TMPFS(fs);
    } else {
      REQUIRE_OTHER_FS(fs);
    }
    std::unique_ptr<Store> store = qtest::OpenStore(dir / ("q-" + std::string(c.what)));
    const std::string path = fs / "big.bin";
    qtest::MakeFile(path, bytes, 0644, atime, mtime);
    const Result moved = store->Move(path, "X");
    ASSERT_TRUE(moved.ok()) << moved.message;
    Result result;
    if (c.readOnly) {
      ASSERT_TRUE(fs.MakeReadOnly());
      result = store->Restore(moved.id);
    } else {
      qtest::FileSizeLimit limit(64 * 1024);
      result = store->Restore(moved.id);
    }
    EXPECT_EQ(Outcome::kFailed, result.outcome);
    EXPECT_NE(std::string::npos, result.message.find(c.reason)) << result.message;
    EXPECT_NE(std::string::npos, result.message.find("stays in the quarantine")) << result.message;
    EXPECT_EQ(std::vector<std::string>(), testsupport::ListDir(fs.path()))
        << "a partial copy stayed";
    qtest::ExpectQuarantined(*store, path, bytes);
    if (!c.readOnly) {
      EXPECT_TRUE(store->Restore(moved.id).ok()) << "the entry is whole for a later try";
      qtest::ExpectAtPlace(path, bytes, 0644);
    }
  }
}

// A real tmpfs of ours, too small or read-only, on either side.
TEST_F(QuarantineOtherFs, AFullOrReadOnlyFileSystemLeavesTheOriginalWhereItWas) {
  struct Case {
    const char* what;
    std::uint64_t size;  // of the tmpfs
    bool storeThere;     // the store on the tmpfs, else the file
    std::initializer_list<const char*> reasons;
  };
  const Case cases[] = {
      {"a store without room", 128 * 1024, true, {"not enough room", "No space left"}},
      {"a read-only store", 0, true, {"Read-only file system"}},
      {"an original that cannot be removed",
       0,
       false,
       {"cannot be removed from its place", "Read-only file system"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qtest::OtherFs fs(c.size);
    REQUIRE_OWN_TMPFS(fs);
    std::unique_ptr<Store> store = qtest::OpenStore(c.storeThere ? fs / "quarantine" : dir / "q");
    const std::string path = c.storeThere ? dir / "file.bin" : fs / "file.bin";
    qtest::MakeFile(path, bytes, 0644, atime, mtime);
    if (c.size == 0) {
      ASSERT_TRUE(fs.MakeReadOnly());
    }
    ExpectNotMoved(store->Move(path, "X"), *store, path, c.reasons);
  }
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

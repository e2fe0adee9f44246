// Which databases VirusBase makes a run load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "core/Bases.h"
#include "tests/support/Files.h"

namespace vtclam {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// Builds the start of a signed database: colon-separated fields with the version in the third,
// padded with spaces to the 512 bytes of a ClamAV database header, then a few bytes of body.
std::string Signed(int version) {
  std::string header = "ClamAV-VDB:01 Jan 2026 00-00 +0000:" + std::to_string(version) +
                       ":10:90:md5:sig:builder:1767225600";
  header.resize(512, ' ');
  return header + "data";
}

// Sets access and modification time alike. A failed ASSERT leaves only this helper, not the test
// that called it.
void SetTime(const std::string& path, time_t when) {
  struct utimbuf times {
    when, when
  };
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

TEST(BasesTest, TheProgramsOwnMaskMeansEveryClamDatabaseOfTheFolder) {
  TempDir dir;
  for (const char* name : {"main.cvd", "daily.cld", "own.hdb", "own.ndb", "rules.yar",
                           "standin.vdb", "notes.txt", "freshclam.dat"}) {
    // Only main.cvd starts with an m and gets a signed header; the others hold a single byte, so
    // they must be chosen by name.
    ASSERT_TRUE(WriteFile(dir / name, name[0] == 'm' ? Signed(62) : "x"));
  }
  // A directory with a database's extension must not be taken for a database.
  mkdir((dir / "sub.hdb").c_str(), 0700);
  const std::vector<std::string> got = ResolveBases({dir / "*.vdb", dir / "*.VDB"});
  EXPECT_EQ(got, (std::vector<std::string>{dir / "daily.cld", dir / "main.cvd", dir / "own.hdb",
                                           dir / "own.ndb", dir / "rules.yar"}));
}

TEST(BasesTest, OtherMasksMatchAsGlobsAndTakeOnlyDatabases) {
  TempDir dir;
  for (const char* name : {"a.hdb", "b.hdb", "a.ndb", "a.txt"})
    ASSERT_TRUE(WriteFile(dir / name, "x"));
  EXPECT_EQ(ResolveBases({dir / "*.hdb"}),
            (std::vector<std::string>{dir / "a.hdb", dir / "b.hdb"}));
  EXPECT_EQ(ResolveBases({dir / "a.*"}), (std::vector<std::string>{dir / "a.hdb", dir / "a.ndb"}));
  // This mask ends in vdb but is not `*.vdb`, so it stays a plain glob and matches nothing here.
  EXPECT_EQ(ResolveBases({dir / "a?vdb"}), std::vector<std::string>{});
  EXPECT_TRUE(ResolveBases({dir / "missing/*.hdb", "no-folder-mask"}).empty());
}

TEST(BasesTest, LinksAreFollowedAndDanglingOnesLeftOut) {
  TempDir system, user;
  ASSERT_TRUE(WriteFile(system / "main.cvd", Signed(60)));
  ASSERT_EQ(symlink((system / "main.cvd").c_str(), (user / "main.cvd").c_str()), 0);
  ASSERT_EQ(symlink((system / "gone.cvd").c_str(), (user / "gone.cvd").c_str()), 0);
  // The result names the link in the user's folder, not the file it leads to.
  EXPECT_EQ(ResolveBases({user / "*.vdb"}), std::vector<std::string>{user / "main.cvd"});
}

// A per-user folder of newer downloads beside the system's: every database
// loads once, in its newest copy.
TEST(BasesTest, TheNewestCopyOfADatabaseWins) {
  TempDir system, user;
  ASSERT_TRUE(WriteFile(system / "daily.cvd", Signed(27000)));
  ASSERT_TRUE(WriteFile(user / "daily.cld", Signed(27010)));
  ASSERT_TRUE(WriteFile(system / "main.cvd", Signed(62)));
  ASSERT_TRUE(WriteFile(user / "main.cvd", Signed(61)));
  ASSERT_TRUE(WriteFile(system / "local.hdb", "old"));
  ASSERT_TRUE(WriteFile(user / "local.hdb", "new"));
  SetTime(system / "local.hdb", 1000000);
  SetTime(user / "local.hdb", 2000000);
  // Signed copies compare by version, even across extensions: daily.cld at 27010 beats daily.cvd
  // at 27000, and the system's main.cvd at 62 beats 61. The unsigned local.hdb has no version, so
  // its later modification time decides.
  const std::vector<std::string> got = ResolveBases({system / "*.vdb", user / "*.vdb"});
  EXPECT_EQ(
      got, (std::vector<std::string>{user / "daily.cld", user / "local.hdb", system / "main.cvd"}));
  EXPECT_EQ(SignedVersion(user / "daily.cld"), 27010);
  // A file without a signed header gives -1.
  EXPECT_EQ(SignedVersion(system / "local.hdb"), -1);
}

}  // namespace
}  // namespace vtclam

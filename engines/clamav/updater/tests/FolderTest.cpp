// Which databases a run replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "plan/Folder.h"
#include "tests/support/Files.h"

namespace vtupdate {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(ChangedDatabases, NewAndReplacedDatabasesCountOthersDoNot) {
  TempDir dir, system;
  ASSERT_TRUE(WriteFile(dir / "kept.ndb", "Kept:0:*:41\n"));
  ASSERT_TRUE(WriteFile(dir / "replaced.ndb", "Old:0:*:41\n"));
  ASSERT_TRUE(WriteFile(system / "linked.hdb", "0123:1:Linked\n"));
  ASSERT_EQ(symlink((system / "linked.hdb").c_str(), (dir / "linked.hdb").c_str()), 0);
  ASSERT_EQ(symlink((system / "stays.hdb").c_str(), (dir / "stays.hdb").c_str()), 0);
  ASSERT_TRUE(WriteFile(dir / "pruned.cvd", "old"));
  ASSERT_TRUE(WriteFile(dir / "notes.txt", "not a database"));
  const auto before = DatabaseFiles(dir.path());
  EXPECT_EQ(before.size(), 5u);

  // As freshclam replaces a file: a new one renamed over it.
  ASSERT_TRUE(WriteFile(dir / "new-copy", "New:0:*:42\n"));
  ASSERT_EQ(std::rename((dir / "new-copy").c_str(), (dir / "replaced.ndb").c_str()), 0);
  // A link to the system's copy turned into a file of the user's.
  ASSERT_TRUE(WriteFile(dir / "new-copy", "0123:1:Linked\n"));
  ASSERT_EQ(std::rename((dir / "new-copy").c_str(), (dir / "linked.hdb").c_str()), 0);
  ASSERT_TRUE(WriteFile(dir / "fresh.ldb", "Fresh;Engine:51-255,Target:0;0;41\n"));
  ASSERT_EQ(unlink((dir / "pruned.cvd").c_str()), 0);
  ASSERT_TRUE(WriteFile(dir / "notes.txt", "changed, but not a database"));
  // The system's copy changing behind a link is not this run's doing.
  ASSERT_TRUE(WriteFile(system / "stays.hdb", "4567:1:Other\n"));

  EXPECT_EQ(ChangedDatabases(before, DatabaseFiles(dir.path())), 3);
  EXPECT_EQ(ChangedDatabases(before, before), 0);
}

}  // namespace
}  // namespace vtupdate

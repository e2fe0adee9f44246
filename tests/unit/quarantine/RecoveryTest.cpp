// Start-up recovery of what is not a crash in the middle of a change:
// leftovers are cleared, and what it cannot make sense of it keeps.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/unit/quarantine/Fixture.h"

namespace {

using quarantine::Result;
using quarantine::Store;
using testsupport::TempDir;

// Looks for a part of a note in any position, so the tests depend neither on the order of the
// notes nor on their full wording.
bool Mentions(const std::vector<std::string>& notes, const std::string& text) {
  for (const std::string& note : notes) {
    if (note.find(text) != std::string::npos) return true;
  }
  return false;
}

// Recovery must be silent both on an empty store and on one with a complete entry, and must leave
// that entry whole.
TEST(QuarantineRecovery, AStoreInOrderIsLeftAlone) {
  TempDir dir("vt-q-recover");
  std::unique_ptr<Store> store = qtest::OpenStore(dir / "quarantine");
  EXPECT_TRUE(store->Recover().empty());
  qtest::MakeFile(dir / "f", "bytes", 0644, qtest::Moment(1, 0), qtest::Moment(2, 0));
  ASSERT_TRUE(store->Move(dir / "f", "X").ok());
  EXPECT_TRUE(store->Recover().empty());
  qtest::ExpectQuarantined(*store, dir / "f", "bytes");
}

// Puts one sound entry among several kinds of debris, to show that clearing up does not touch it.
TEST(QuarantineRecovery, LeftoversGoAndUnknownThingsStay) {
  TempDir dir("vt-q-recover");
  std::unique_ptr<Store> store = qtest::OpenStore(dir / "quarantine");
  qtest::MakeFile(dir / "f", "bytes", 0644, qtest::Moment(1, 0), qtest::Moment(2, 0));
  const Result kept = store->Move(dir / "f", "X");
  ASSERT_TRUE(kept.ok());
  const std::string q = store->folder() + "/";
  // Four made-up ids, one for each kind of debris, so that every note and every remaining file can
  // be traced to its cause.
  const std::string a(32, 'a'), b(32, 'b'), c(32, 'c'), d(32, 'd');
  ASSERT_TRUE(testsupport::WriteFile(q + "." + a + ".part", "half a copy"));
  ASSERT_TRUE(testsupport::WriteFile(q + "." + a + ".record.0123abcd", "half a record"));
  ASSERT_TRUE(testsupport::WriteFile(q + b, "content without a record"));
  ASSERT_TRUE(testsupport::WriteFile(q + c + ".record", "not a record at all"));
  // A complete record whose content is gone.
  ASSERT_EQ(0, link((q + kept.id + ".record").c_str(), (q + d + ".record").c_str()));
  ASSERT_TRUE(testsupport::WriteFile(q + "notes.txt", "the user's own file"));

  const std::vector<std::string> notes = store->Recover();
  // The notes are for b, c and d. The two dot files are removed and notes.txt is kept, all without
  // a note.
  EXPECT_EQ(3u, notes.size()) << ::testing::PrintToString(notes);
  EXPECT_TRUE(Mentions(notes, b + "\" without a record")) << ::testing::PrintToString(notes);
  EXPECT_TRUE(Mentions(notes, c + ".record\" cannot be read")) << ::testing::PrintToString(notes);
  EXPECT_TRUE(Mentions(notes, "is missing")) << ::testing::PrintToString(notes);
  std::vector<std::string> left = {kept.id,       kept.id + ".record", b,
                                   c + ".record", d + ".record",       "notes.txt"};
  // The list above is grouped by entry, while the comparison goes position by position, so it is
  // sorted first.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, testsupport::ListDir(store->folder()));
  // The kept entry and d are listed, as both have a readable record. The content b and the
  // unreadable record c do not count.
  EXPECT_EQ(2u, store->List().size());
  // The record of d is a hard link to the kept entry's record, so deleting d must remove only that
  // name. The restore that follows shows the other name still works.
  EXPECT_TRUE(store->Delete(d).ok()) << "an entry without content can still be deleted";
  EXPECT_TRUE(store->Restore(kept.id).ok());
  EXPECT_EQ("bytes", testsupport::ReadFile(dir / "f"));
}

}  // namespace

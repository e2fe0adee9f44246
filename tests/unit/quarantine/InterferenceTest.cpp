// Others change the files while the store works on them: a copy spoiled on
// its way, an original written to or replaced, a file put at the restore
// target. The store notices, and the file that was there stays whole.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "quarantine/StepHook.h"
#include "tests/unit/quarantine/Fixture.h"

namespace {

using quarantine::Outcome;
using quarantine::Result;
using quarantine::Step;
using quarantine::Store;
using testsupport::TempDir;

// What to do, once, when a change reaches a step.
Step g_when = Step::kCount;
std::function<void()> g_action;

// Runs the planned action when its step comes, at most once. The action is moved out and g_action
// cleared before the call, so steps reached from within the action, or later, find nothing to do.
void Hook(Step step) {
  if (step != g_when || !g_action) return;
  std::function<void()> action = std::move(g_action);
  g_action = nullptr;
  action();
}

// Members are initialised in order: the folder must exist before the store is opened inside it.
struct QuarantineInterference : ::testing::Test {
  TempDir dir{"vt-q-interfere"};
  std::unique_ptr<Store> store = qtest::OpenStore(dir / "quarantine");
  const std::string bytes = qtest::Content(300000, 11);
  const timespec when = qtest::Moment(1600000000, 5);

  void SetUp() override { quarantine::SetStepHook(&Hook); }
  // Actions capture the test's locals by reference, so none may stay behind, nor the hook, when
  // the next test starts.
  void TearDown() override {
    quarantine::SetStepHook(nullptr);
    g_action = nullptr;
  }
  void At(Step step, std::function<void()> action) {
    g_when = step;
    g_action = std::move(action);
  }
  // The one temporary copy in the store's folder.
  std::string Part() const {
    for (const std::string& name : testsupport::ListDir(store->folder())) {
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
        return store->folder() + "/" + name;
    }
    // Empty when there is no copy; the caller asserts on that, so a step that comes too early is
    // noticed.
    return std::string();
  }
};

// The victim lies on another file system than the store, so Move cannot simply rename it and has
// to copy. Each case interferes at a different step of that copy, and Move must fail, name the
// reason and leave the place as the case's `after` says.
TEST_F(QuarantineInterference, AChangedOriginalOrCopyIsNotTaken) {
  qtest::OtherFs fs;
  if (!fs.ok()) GTEST_SKIP() << "no second file system: " << fs.reason();
  const std::string path = fs / "victim.bin";
  struct Case {
    const char* what;
    Step step;
    std::function<void()> action;
    std::string after;  // what must be at the place afterwards
    const char* reason;
  };
  std::string flipped = bytes;
  // One bit of the last byte changes and the size stays 300000, so a check of the size alone would
  // not notice.
  flipped[299999] ^= 0x40;
  const Case cases[] = {
      {"the copy spoiled before it is verified", Step::kCopied,
       [&] {
         const std::string part = Part();
         ASSERT_FALSE(part.empty());
         ASSERT_TRUE(testsupport::WriteFile(part, flipped));
       },
       bytes, "does not match the original"},
      {"the original written to during the copy", Step::kCopyPartial,
       [&] { ASSERT_TRUE(testsupport::WriteFile(path, bytes + "more")); }, bytes + "more",
       "changed while it was being quarantined"},
      {"the original replaced before it is removed", Step::kCopyInPlace,
       [&] {
         ASSERT_TRUE(testsupport::WriteFile(fs / "new", "the user's new file"));
         ASSERT_EQ(0, rename((fs / "new").c_str(), path.c_str()));
       },
       "the user's new file", "changed while it was being quarantined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also undoes the previous case, since it rewrites whatever that one left at the path.
    qtest::MakeFile(path, bytes, 0644, when, when);
    At(c.step, c.action);
    // If the step were never reached, the action would not run, Move would succeed and the outcome
    // check below would fail.
    const Result result = store->Move(path, "X");
    EXPECT_EQ(Outcome::kFailed, result.outcome);
    EXPECT_NE(std::string::npos, result.message.find(c.reason)) << result.message;
    EXPECT_TRUE(qtest::Read(path) == c.after) << "the file at the place is not what it should be";
    qtest::ExpectEmpty(*store);
  }
}

TEST_F(QuarantineInterference, AFileThatAppearsAtTheTargetIsNotReplaced) {
  qtest::OtherFs fs;
  struct Case {
    const char* what;
    bool crossing;
    Step step;
  };
  const Case cases[] = {
      {"same file system, before the rename", false, Step::kRestoreAttributes},
      {"another file system, before the copy takes the name", true, Step::kRestoreCopied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case on one file system comes first, so it has run already when this skips the rest.
    if (c.crossing && !fs.ok()) GTEST_SKIP() << "no second file system: " << fs.reason();
    const std::string folder = c.crossing ? fs.path() : dir.path();
    const std::string path = folder + "/victim.bin";
    qtest::MakeFile(path, bytes, 0644, when, when);
    const Result moved = store->Move(path, "X");
    ASSERT_TRUE(moved.ok()) << moved.message;
    // Armed only after Move, when the path is free again, so the new file appears during Restore.
    At(c.step, [&] { ASSERT_TRUE(testsupport::WriteFile(path, "came meanwhile")); });
    const Result result = store->Restore(moved.id);
    EXPECT_EQ(Outcome::kExists, result.outcome) << result.message;
    EXPECT_EQ("came meanwhile", testsupport::ReadFile(path));
    // A failed restore must leave the entry complete, so that it can be tried again.
    qtest::ExpectQuarantined(*store, path, bytes);
    EXPECT_TRUE(store->Recover().empty());
    for (const std::string& name : testsupport::ListDir(folder))
      EXPECT_EQ(std::string::npos, name.find("vantor-restore")) << "a temporary copy stayed";
    // Clears the target and the entry; otherwise the next round would find two entries where
    // ExpectQuarantined wants one.
    ASSERT_EQ(0, unlink(path.c_str()));
    ASSERT_TRUE(store->Delete(moved.id).ok());
  }
}

}  // namespace

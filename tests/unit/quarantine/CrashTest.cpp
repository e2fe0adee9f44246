// A crash at every step of every change: a helper process runs the change
// and kills itself there, then start-up recovery runs, and the file must
// exist exactly once, byte for byte: at its place, or in the store with a
// complete record.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quarantine/StepHook.h"
#include "tests/unit/quarantine/Fixture.h"

// Starts the helper program to run a move, restore or delete that dies at a chosen step, then lets
// a Store in this process recover and checks the outcome. Each entry of kCases names the steps its
// change passes. The parameterized test tries every step with a rising pass number through
// CrashAt, which prepares the file, calls RunHelper and compares place and store afterwards. The
// last test changes the file between the crash and the recovery. Changes across file systems need
// a second one and are skipped without it.
extern char** environ;

namespace {

using quarantine::Result;
using quarantine::Step;
using quarantine::Store;
using testsupport::TempDir;

enum class Op { kMove, kRestore, kDelete };

struct Case {
  const char* name;
  Op op;
  bool crossing;         // the file's place is on another file system than the store
  // Has to be exact, since the test fails for a step listed but not reached and for one reached
  // but not listed.
  std::set<Step> steps;  // the steps this change passes
};

// A rename cannot cross file systems, so the same move passes kRenamed on one file system, but the
// copy steps and kOriginalRemoved between two.
const Case kCases[] = {
    {"MoveSameFs",
     Op::kMove,
     false,
     {Step::kRecordTemp, Step::kRecordInPlace, Step::kRenamed, Step::kSealed}},
    {"MoveOtherFs",
     Op::kMove,
     true,
     {Step::kRecordTemp, Step::kRecordInPlace, Step::kCopyPartial, Step::kCopied, Step::kSealed,
      Step::kCopyInPlace, Step::kOriginalRemoved}},
    {"RestoreSameFs",
     Op::kRestore,
     false,
     {Step::kRecordTemp, Step::kRecordInPlace, Step::kRestoreAttributes, Step::kRestoreInPlace}},
    {"RestoreOtherFs",
     Op::kRestore,
     true,
     {Step::kRecordTemp, Step::kRecordInPlace, Step::kRestoreCopyPartial, Step::kRestoreCopied,
      Step::kRestoreInPlace, Step::kContentRemoved}},
    {"Delete",
     Op::kDelete,
     false,
     {Step::kRecordTemp, Step::kRecordInPlace, Step::kContentRemoved}},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in messages instead of
// the raw bytes of the case, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// How the helper ended.
enum class End { kKilled, kFinished, kOther };

// Fills `what` only when it returns kOther.
End RunHelper(const std::vector<std::string>& args, std::string* what) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(VT_CRASH_HELPER));
  // The pointers refer to the strings in `args`, which outlive the call; posix_spawn takes char*
  // but does not change the text.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, VT_CRASH_HELPER, nullptr, nullptr, argv.data(), environ) != 0) {
    *what = "cannot start the helper";
    return End::kOther;
  }
  // Far beyond what one change of a 300 KB file takes under the sanitizers.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  // With WNOHANG waitpid returns 0 while the helper still runs, so polling leaves room for the
  // deadline.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed helper so that no zombie stays. A hang is reported as kOther, although
      // this too ended with SIGKILL, so it cannot count as a crash at the step.
      waitpid(pid, &status, 0);
      *what = "the helper hung";
      return End::kOther;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The helper sends itself this signal at the chosen step.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return End::kKilled;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return End::kFinished;
  *what = "the helper ended with status " + std::to_string(status);
  return End::kOther;
}

class QuarantineCrash : public ::testing::TestWithParam<Case> {
 protected:
  const timespec atime_ = qtest::Moment(1350000000, 13);
  // The odd last nanosecond shows when a time was cut to microseconds on its way through the
  // store.
  const timespec mtime_ = qtest::Moment(1680000000, 680000001);
  const std::string bytes_ = qtest::Content(300007, 3);

  // One change killed at the n-th pass of `step`, then recovered and
  // checked; false when the change finished first.
  bool CrashAt(const std::string& place, Step step, int n) {
    const Case& c = GetParam();
    TempDir home("vt-q-crash");
    const std::string folder = home / "quarantine";
    // A line feed and a byte that is not UTF-8 in the name test that the record brings back the
    // exact path.
    const std::string path = place + "/crash\n\xff file.bin";
    qtest::MakeFile(path, bytes_, 0640, atime_, mtime_);
    std::unique_ptr<Store> store = qtest::OpenStore(folder);
    if (!store) return false;

    std::vector<std::string> args = {quarantine::StepName(step), std::to_string(n)};
    if (c.op == Op::kMove) {
      args.insert(args.end(), {"move", folder, path, "Crash.Test"});
    } else {
      // Runs in this process, which sets no step hook, so the crash can only hit the restore or
      // delete that follows.
      const Result moved = store->Move(path, "Crash.Test");
      EXPECT_TRUE(moved.ok()) << moved.message;
      args.insert(args.end(), {c.op == Op::kRestore ? "restore" : "delete", folder, moved.id});
    }
    std::string what;
    const End end = RunHelper(args, &what);
    // Finishing is a valid end too: it means the step was reached fewer than n times.
    EXPECT_NE(End::kOther, end) << what;

    store->Recover();
    // The first recovery must settle everything, so a second has nothing to report.
    EXPECT_TRUE(store->Recover().empty()) << "a second recovery still found work";
    struct stat st;
    const bool atPlace = qtest::Stat(path, &st);
    // The file was in the store before the delete began, so it must not reappear at its place. The
    // entry is either whole or gone.
    if (c.op == Op::kDelete) {
      EXPECT_FALSE(atPlace);
      if (store->List().empty()) {
        qtest::ExpectEmpty(*store);
      } else {
        qtest::ExpectQuarantined(*store, path, bytes_);
      }
    } else if (atPlace) {
      // Back at its place the file needs its bytes, mode and modification time, and the store must
      // not hold a second copy.
      qtest::ExpectAtPlace(path, bytes_, 0640);
      EXPECT_EQ(mtime_.tv_sec, st.st_mtim.tv_sec);
      EXPECT_EQ(mtime_.tv_nsec, st.st_mtim.tv_nsec);
      qtest::ExpectEmpty(*store);
    } else {
      qtest::ExpectQuarantined(*store, path, bytes_);
      const std::vector<quarantine::Entry> entries = store->List();
      // Keeps entries[0] from being read when the check above has already failed on an empty
      // store.
      if (!entries.empty()) {
        EXPECT_EQ(0640u, entries[0].mode);
        EXPECT_EQ(mtime_.tv_nsec, entries[0].mtime.tv_nsec);
        EXPECT_EQ("Crash.Test", entries[0].detection);
      }
    }
    // Catches partial copies and temporary files that were left beside the file.
    const std::vector<std::string> left = testsupport::ListDir(place);
    EXPECT_EQ(atPlace ? 1u : 0u, left.size())
        << "left at the place: " << ::testing::PrintToString(left);
    // The place is shared by all passes, so the next one must find it empty.
    testsupport::RemoveTree(path);
    return end == End::kKilled;
  }
};

TEST_P(QuarantineCrash, EveryStepEndsWithTheFileExactlyOnce) {
  const Case& c = GetParam();
  qtest::OtherFs fs;
  if (c.crossing && !fs.ok()) GTEST_SKIP() << "no second file system: " << fs.reason();
  TempDir same("vt-q-crash-place");
  const std::string place = c.crossing ? fs / "place" : same / "place";
  ASSERT_EQ(0, mkdir(place.c_str(), 0755));

  for (int s = 0; s < static_cast<int>(Step::kCount); ++s) {
    const Step step = static_cast<Step>(s);
    SCOPED_TRACE(quarantine::StepName(step));
    int kills = 0;
    // The pass number rises until the helper finishes unharmed. A step passed twice gives kills at
    // 1 and 2 and stops at 3; a step the change does not pass stops at 1 with no kill. The 20 only
    // bounds the loop.
    for (int n = 1; n <= 20; ++n) {
      SCOPED_TRACE("pass " + std::to_string(n));
      if (!CrashAt(place, step, n)) break;
      ++kills;
      // A fatal failure inside a called function returns from that function alone, so it has to be
      // looked for here.
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(c.steps.count(step) != 0, kills > 0)
        << (kills ? "killed at a step this change should not pass"
                  : "never reached a step this change passes");
  }
}

// After a crash the user may change things before the program starts
// again: recovery never trades the user's file for the store's copy.
TEST(QuarantineCrashThenChange, RecoveryKeepsWhatTheUserChanged) {
  qtest::OtherFs fs;
  if (!fs.ok()) GTEST_SKIP() << "no second file system: " << fs.reason();
  const std::string bytes = qtest::Content(300007, 5);
  const std::string path = fs / "file.bin";
  const timespec when = qtest::Moment(1700000000, 1);
  struct Case {
    const char* what;
    Op op;
    Step step;
    std::string now;  // the bytes the user leaves at the place
    bool replace;     // as a new file rather than written in place
    bool kept;        // whether the store keeps its entry
  };
  // In the first case the original itself lives on with newer bytes, so the entry goes. In the
  // other two the place holds a different file, so the store keeps what was moved, even where the
  // bytes are equal.
  const Case cases[] = {
      {"the original written to before its copy is finished", Op::kMove, Step::kCopyInPlace,
       "the user's own bytes", false, false},
      {"the original replaced by a new file of the same bytes", Op::kMove, Step::kCopyInPlace,
       bytes, true, true},
      {"another file put where a restore was going", Op::kRestore, Step::kRestoreCopied,
       "the user's own bytes", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home("vt-q-crash");
    const std::string folder = home / "quarantine";
    qtest::MakeFile(path, bytes, 0644, when, when);
    std::unique_ptr<Store> store = qtest::OpenStore(folder);
    std::vector<std::string> args = {quarantine::StepName(c.step), "1"};
    if (c.op == Op::kMove) {
      args.insert(args.end(), {"move", folder, path, "X"});
    } else {
      const Result moved = store->Move(path, "X");
      ASSERT_TRUE(moved.ok()) << moved.message;
      args.insert(args.end(), {"restore", folder, moved.id});
    }
    std::string what;
    // A helper that finished would leave nothing to recover, so the case stops unless the kill
    // took place.
    ASSERT_EQ(End::kKilled, RunHelper(args, &what)) << what;
    if (c.replace) {
      ASSERT_TRUE(testsupport::WriteFile(fs / "new", c.now));
      // The rename puts another inode at the path, which is all that tells this file from the
      // original, as the bytes are the same.
      ASSERT_EQ(0, rename((fs / "new").c_str(), path.c_str()));
    } else {
      ASSERT_TRUE(testsupport::WriteFile(path, c.now));  // the same file, other bytes
    }
    EXPECT_EQ(1u, store->Recover().size());
    // Compared inside EXPECT_TRUE so that a failure does not print 300 KB of binary data.
    EXPECT_TRUE(testsupport::ReadFile(path) == c.now);
    EXPECT_EQ(std::vector<std::string>{"file.bin"}, testsupport::ListDir(fs.path()));
    if (c.kept) {
      qtest::ExpectQuarantined(*store, path, bytes);
    } else {
      qtest::ExpectEmpty(*store);
    }
    // The next case creates its file at the same path.
    testsupport::RemoveTree(path);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, QuarantineCrash, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Becomes part of the test's name, so the names in kCases must be
                           // unique and hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace

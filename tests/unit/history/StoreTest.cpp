// The folder of run files: runs come back as they were written, newest
// first; the oldest go past the limit; a write that fails or a process
// that dies mid-write leaves the runs already there as they were, and
// never a file that is taken for a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "HistorySupport.h"
#include "history/RecordFormat.h"
#include "history/Store.h"
#include "tests/support/Files.h"

namespace {

using history::RunRecord;
using history::Store;
using history::StoredRun;
using historytest::RunAt;
using testsupport::ListDir;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Works on a real history folder below a temporary home and looks at it from two sides: through
// Store, which adds, lists, reads, removes and prunes runs, and directly through the file system,
// where names, modes and bytes are checked. StoreTest gives each test a new home with no folder in
// it, so the first Add has to make it. The last two tests lower the file size limit to break a
// write part way, once as an error inside this process and once as the death of a forked child.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  // With lstat a symbolic link would show up with its own mode rather than that of its target.
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::vector<std::string> Ids(const std::vector<StoredRun>& runs) {
  // Runs that could not be read are included, in list order.
  std::vector<std::string> ids;
  for (const StoredRun& r : runs) ids.push_back(r.id);
  return ids;
}

// The start times of the listed runs, in list order.
std::vector<std::int64_t> Starts(const Store& store) {
  std::vector<std::int64_t> starts;
  for (const StoredRun& r : store.List()) {
    // An unreadable run fails the test but is skipped below, so the empty value is not
    // dereferenced.
    EXPECT_TRUE(r.run) << r.id << ": " << r.error;
    if (r.run) starts.push_back(r.run->start.Seconds());
  }
  return starts;
}

class StoreTest : public ::testing::Test {
 protected:
  // Has to stay above store_: members are initialised in the order of their declaration, and
  // store_ takes its path from here.
  TempDir home_{"vt-history"};
  // A folder that does not exist yet, as on the first run.
  Store store_{history::HistoryFolderIn(home_.path() + "/.vantor/")};
};

TEST_F(StoreTest, KeepsEachRunInAPrivateFileOfItsOwn) {
  std::string error;
  const std::string id = store_.Add(historytest::OddRun(), 100, &error);
  ASSERT_FALSE(id.empty()) << error;
  // The slash at the end of the path given to HistoryFolderIn is not doubled.
  EXPECT_EQ(store_.folder(), home_.path() + "/.vantor/history");
  // The name carries the start in UTC: 14:22:05.123456 at +02:00 becomes 122205.123456Z.
  EXPECT_EQ(id, "20240503T122205.123456Z-0000.run");
  // The only entry in the folder, so a finished write leaves no temporary file behind.
  EXPECT_EQ(ListDir(store_.folder()), std::vector<std::string>{id});
  EXPECT_EQ(ModeOf(store_.folder()), 0700u);
  EXPECT_EQ(ModeOf(store_.folder() + "/" + id), 0600u);
  EXPECT_EQ(ReadFile(store_.folder() + "/" + id), history::FormatRun(historytest::OddRun()));

  const auto back = store_.Read(id, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, historytest::OddRun());
}

TEST_F(StoreTest, ListsTheRunThatStartedLastFirst) {
  // Recorded in another order than they started, two in the same second.
  for (std::int64_t start : {1714000000, 1716000000, 1715000000, 1713000000, 1716000000})
    ASSERT_FALSE(store_.Add(RunAt(start)).empty());
  EXPECT_EQ(Starts(store_), (std::vector<std::int64_t>{1716000000, 1716000000, 1715000000,
                                                       1714000000, 1713000000}));
  const std::vector<StoredRun> runs = store_.List();
  // Both runs started at the same instant, yet neither has replaced the other's file.
  EXPECT_NE(runs[0].id, runs[1].id);
  // A list is for the window's rows: counts and facts, no findings.
  EXPECT_TRUE(runs[2].run->findings.empty());
  EXPECT_EQ(runs[2].run->checked, 1715000000u % 1000);
  // With true the list carries the findings too, so the run equals the one that was added.
  EXPECT_EQ(store_.List(true)[2].run, RunAt(1715000000));
}

TEST_F(StoreTest, KeepsOnlyTheNewestRunsPastTheLimit) {
  // Add prunes by itself: with a limit of 4 the fifth run pushes out 1714000000 and the sixth
  // 1714000001.
  for (std::int64_t i = 0; i < 6; ++i) ASSERT_FALSE(store_.Add(RunAt(1714000000 + i), 4).empty());
  EXPECT_EQ(Starts(store_),
            (std::vector<std::int64_t>{1714000005, 1714000004, 1714000003, 1714000002}));
  // Prune returns how many runs it removed, here two of four.
  EXPECT_EQ(store_.Prune(2), 2u);
  EXPECT_EQ(Starts(store_), (std::vector<std::int64_t>{1714000005, 1714000004}));
  // A limit of none still keeps the run just made.
  EXPECT_EQ(store_.Prune(0), 1u);
  EXPECT_EQ(Starts(store_), std::vector<std::int64_t>{1714000005});
}

TEST_F(StoreTest, KeepsAHundredRunsUnlessToldOtherwise) {
  // One run more than the default limit, so just the oldest, 1714000000, has to go.
  for (std::int64_t i = 0; i < 101; ++i) ASSERT_FALSE(store_.Add(RunAt(1714000000 + i)).empty());
  const std::vector<std::int64_t> starts = Starts(store_);
  ASSERT_EQ(starts.size(), 100u);
  EXPECT_EQ(starts.front(), 1714000100);
  EXPECT_EQ(starts.back(), 1714000001);
}

TEST_F(StoreTest, PruningRemovesOnlyRunsAndTheLeftoversOfCrashedWrites) {
  ASSERT_FALSE(store_.Add(RunAt(1714000000)).empty());
  const std::string dir = store_.folder();
  ASSERT_TRUE(WriteFile(dir + "/.tmp-OLDone", "vantor-run\t1\nkind\tsc"));
  ASSERT_TRUE(WriteFile(dir + "/.tmp-NEWone", "vantor-run\t1\n"));  // a write going on now
  ASSERT_TRUE(WriteFile(dir + "/notes.txt", "mine\n"));
  // Sets both times, access and modification, two hours back. The age is what sets this file apart
  // from .tmp-NEWone, which must stay.
  const struct timespec old[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/.tmp-OLDone").c_str(), old, 0), 0);
  // One run is far below the limit, so this call has only the old leftover to remove.
  store_.Prune(100);
  EXPECT_EQ(ListDir(dir), (std::vector<std::string>{
                              ".tmp-NEWone", "20240424T230640.000000Z-0000.run", "notes.txt"}));
}

TEST_F(StoreTest, AFileThatIsNotAWholeRunIsListedAsUnreadable) {
  const std::string good = store_.Add(RunAt(1714000000));
  ASSERT_FALSE(good.empty());
  const std::string text = history::FormatRun(RunAt(1715000000));
  // Has the form of a run's name with a later date than the good run, 6 May against 24 April, and
  // is expected first in the list.
  const std::string cut = "20240506T130000.000000Z-0000.run";
  // Half of the text lacks the end line, so it cannot pass for a whole record.
  ASSERT_TRUE(WriteFile(store_.folder() + "/" + cut, text.substr(0, text.size() / 2)));
  const std::vector<StoredRun> runs = store_.List();
  ASSERT_EQ(Ids(runs), (std::vector<std::string>{cut, good}));
  EXPECT_FALSE(runs[0].run);
  EXPECT_FALSE(runs[0].error.empty());
  EXPECT_EQ(runs[1].run, [] {
    RunRecord r = RunAt(1714000000);
    r.findings.clear();
    return r;
  }());
  std::string error;
  EXPECT_FALSE(store_.Read(cut, &error));
  EXPECT_FALSE(error.empty());
  // Removing does not depend on the content, so a user can get rid of a file that cannot be read.
  EXPECT_TRUE(store_.Remove(cut, &error)) << error;
  EXPECT_EQ(Ids(store_.List()), std::vector<std::string>{good});
}

TEST_F(StoreTest, RemovesOnlyRunFilesOfItsFolder) {
  const std::string id = store_.Add(RunAt(1714000000));
  ASSERT_TRUE(WriteFile(home_ / "precious", "keep"));
  // Seen from the history folder, ../../precious is the file just written, so a path that was
  // simply joined would reach it. The last name begins with the id of a real run, so checking only
  // the start of a name is not enough.
  for (const char* bad : {"../../precious", "/etc/passwd", "", ".", "notes.txt",
                          "20240424T230640.000000Z-0000.run/../../../precious"}) {
    std::string error;
    EXPECT_FALSE(store_.Remove(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_FALSE(store_.Read(bad)) << bad;
  }
  EXPECT_EQ(ReadFile(home_ / "precious"), "keep");
  EXPECT_TRUE(store_.Remove(id));
  EXPECT_TRUE(store_.List().empty());
  std::string error;
  // Removing the same run a second time is an error, not a silent success.
  EXPECT_FALSE(store_.Remove(id, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(StoreTest, AFolderThatCannotBeMadeIsAnErrorNotALostRun) {
  // A plain file in the way stops the folder from being made for every user, root included, which
  // missing permissions would not.
  ASSERT_TRUE(WriteFile(home_ / ".vantor", "a file where the folder goes"));
  std::string error;
  EXPECT_EQ(store_.Add(RunAt(1714000000), 100, &error), "");
  EXPECT_NE(error.find(store_.folder()), std::string::npos) << error;
  // Listing a folder that is not there gives an empty list.
  EXPECT_TRUE(store_.List().empty());
}

// The file size limit makes writes past 4 KB fail (SIGXFSZ ignored) or
// kill the process (SIGXFSZ at its default) in the middle of a record.
void LimitFileSize(rlim_t bytes) {
  struct rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Only the soft limit is lowered, so the caller can raise it again without privileges.
  limit.rlim_cur = bytes;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// 2000 object lines of at least 38 bytes come to 76000 bytes or more, far beyond the 4096 allowed
// in the tests below.
RunRecord BigRun() {
  RunRecord big = RunAt(1716000000);
  for (int i = 0; i < 2000; ++i)
    big.findings.push_back({"/home/ann/file-" + std::to_string(i), "infected: X", {}});
  return big;
}

TEST_F(StoreTest, AWriteThatFailsLeavesTheOtherRunsAndNoFile) {
  const std::string old = store_.Add(RunAt(1714000000));
  ASSERT_FALSE(old.empty());
  const std::string before = ReadFile(store_.folder() + "/" + old);
  std::string id, error;
  {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With the signal ignored, a write past the limit returns an error instead of ending the test
    // process, so this comes before the limit is lowered.
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    LimitFileSize(4096);
    id = store_.Add(BigRun(), 100, &error);
    // Put back before any check, because the limit holds for the whole process, including later
    // tests and a log it may be writing.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
  }
  EXPECT_EQ(id, "");
  EXPECT_NE(error.find(store_.folder()), std::string::npos) << error;
  // Neither the new run nor its temporary file may remain.
  EXPECT_EQ(ListDir(store_.folder()), std::vector<std::string>{old});
  EXPECT_EQ(ReadFile(store_.folder() + "/" + old), before);
}

TEST_F(StoreTest, AProcessKilledMidWriteLeavesTheOtherRunsIntact) {
  for (std::int64_t start : {1714000000, 1715000000})
    ASSERT_FALSE(store_.Add(RunAt(start)).empty());
  const std::vector<StoredRun> before = store_.List(true);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A child inherits ignored signals, so the default action, which kills, is set explicitly.
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    Store(store_.folder()).Add(BigRun());
    _exit(0);  // not reached: the write past the limit kills the process
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exact signal proves that the child died in the write and not from something else.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;

  // The dead write's temporary file is there, and is no run.
  const std::vector<std::string> names = ListDir(store_.folder());
  ASSERT_EQ(names.size(), 3u);
  // The dot sorts before the digits of the run names, so the temporary file comes first.
  EXPECT_EQ(names[0].compare(0, 5, ".tmp-"), 0) << names[0];
  const std::vector<StoredRun> after = store_.List(true);
  ASSERT_EQ(Ids(after), Ids(before));
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].run, before[i].run);
}

}  // namespace

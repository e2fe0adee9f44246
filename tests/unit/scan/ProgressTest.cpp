#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scan/Progress.h"

namespace {

class TempTree {
 public:
  TempTree() {
    char name[] = "/tmp/vt_progress_XXXXXX";
    root_ = mkdtemp(name);
  }
  ~TempTree() { std::system(("rm -rf '" + root_ + "'").c_str()); }

  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }

  void File(const std::string& rel, std::size_t size) const {
    std::ofstream(Path(rel), std::ios::binary) << std::string(size, 'x');
  }
  void Dir(const std::string& rel) const { mkdir(Path(rel).c_str(), 0755); }
  void Link(const std::string& target, const std::string& rel) const {
    ASSERT_EQ(symlink(target.c_str(), Path(rel).c_str()), 0);
  }

 private:
  std::string root_;
};

// Runs one walk to its end on this thread and hands it back.
std::shared_ptr<SizeWalk> WalkedOnce(std::deque<std::string> targets) {
  auto walk = std::make_shared<SizeWalk>(std::move(targets));
  FileNum(new std::shared_ptr<SizeWalk>(walk));
  EXPECT_FALSE(walk->WalkerRunning.load());
  return walk;
}

// The total of one walk.
unsigned long long WalkNow(std::deque<std::string> targets) {
  return WalkedOnce(std::move(targets))->TotalBytes.load();
}

TEST(SizeWalk, AddsRegularFilesBelowEveryTarget) {
  TempTree t;
  t.Dir("a");
  t.Dir("a/b");
  t.Dir("a/b/c");
  t.File("a/one", 10);
  t.File("a/b/two", 200);
  t.File("a/b/c/three", 3000);
  t.File("a/x.", 7);  // a name ending in a dot is a name like any other
  t.File("single", 40000);
  ASSERT_EQ(mkfifo(t.Path("a/fifo").c_str(), 0600), 0);  // adds nothing, and never blocks
  EXPECT_EQ(WalkNow({t.Path("a")}), 3217u);
  EXPECT_EQ(WalkNow({t.Path("single")}), 40000u);
  EXPECT_EQ(WalkNow({t.Path("a/b"), t.Path("single")}), 43200u);
}

TEST(SizeWalk, EmptyOrMissingTargetsAddNothing) {
  TempTree t;
  t.Dir("empty");
  EXPECT_EQ(WalkNow({t.Path("empty")}), 0u);
  EXPECT_EQ(WalkNow({t.Path("missing")}), 0u);
  EXPECT_EQ(WalkNow({}), 0u);
}

TEST(SizeWalk, LinksCountAsWhatTheyPointTo) {
  TempTree t;
  t.Dir("d");
  t.Dir("other");
  t.File("d/f", 100);
  t.File("other/g", 5);
  t.Link(t.Path("d/f"), "d/link-to-file");
  t.Link(t.Path("other"), "d/link-to-dir");
  t.Link(t.Path("nowhere"), "d/dangling");
  EXPECT_EQ(WalkNow({t.Path("d")}), 205u);
}

TEST(SizeWalk, ALinkLoopIsEnteredOncePerTarget) {
  TempTree t;
  t.Dir("loop");
  t.Dir("loop/sub");
  t.File("loop/f", 11);
  t.File("loop/sub/g", 1000);
  t.Link("..", "loop/sub/up");          // back to loop
  t.Link(t.Path("loop"), "loop/self");  // loop itself
  t.Link("../sub", "loop/sub/again");   // sub itself
  EXPECT_EQ(WalkNow({t.Path("loop")}), 1011u);
  // A target listed twice still counts twice.
  EXPECT_EQ(WalkNow({t.Path("loop"), t.Path("loop")}), 2022u);
  EXPECT_EQ(WalkNow({t.Path("loop/sub")}), 1011u);
}

TEST(SizeWalk, ACurrentRunShowsItsOwnWalkOnly) {
  TempTree t;
  t.Dir("big");
  for (int d = 0; d < 40; ++d) {
    t.Dir("big/d" + std::to_string(d));
    for (int f = 0; f < 50; ++f) t.File("big/d" + std::to_string(d) + "/f" + std::to_string(f), 1);
  }
  t.File("small", 3);
  ScanProgress progress(nullptr);
  ASSERT_TRUE(progress.StartWalk({t.Path("big")}));
  const SizeWalk* first = progress.Walk();
  ASSERT_NE(first, nullptr);
  // The next run starts at once; the first walker must never show up in it.
  ASSERT_TRUE(progress.StartWalk({t.Path("small")}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  unsigned long long total = 0, done = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    progress.GetT(total, done);
    ASSERT_TRUE(total == 0 || total == 3) << total;
    if (total == 3 && !progress.Walk()->WalkerRunning.load()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(total, 3u);
  progress.StopWalk();
  progress.GetT(total, done);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(progress.Walk(), nullptr);
}


// The size the walk kept for `path`, or -1 when it kept none.
long long KeptSize(const WalkSizes& sizes, const std::string& path) {
  WalkSizes::Hint hint;
  unsigned long long size = 0;
  return sizes.Find(path, hint, size) ? static_cast<long long>(size) : -1;
}

TEST(WalkSizes, TheWalkKeepsTheSizeOfEveryRegularFileItMet) {
  TempTree t;
  t.Dir("a");
  t.Dir("a/b");
  t.Dir("other");
  t.File("a/one", 10);
  t.File("a/b/two", 200);
  t.File("a/b/name with blanks ", 5);
  t.File("other/g", 7);
  t.Link(t.Path("a/one"), "a/b/link");
  ASSERT_EQ(mkfifo(t.Path("a/fifo").c_str(), 0600), 0);
  const auto walk = WalkedOnce({t.Path("a")});
  ASSERT_TRUE(walk->SizesKnown.load());
  const struct {
    std::string path;
    long long size;
  } cases[] = {
      {t.Path("a/one"), 10},
      {t.Path("a/b/two"), 200},
      {t.Path("a/b/name with blanks "), 5},
      {t.Path("a/b/link"), 10},  // a link is what it points to, as for the walk's total
      {t.Path("a/b"), -1},       // a folder is no file
      {t.Path("a/fifo"), -1},
      {t.Path("a/missing"), -1},
      {t.Path("other/g"), -1},  // not below a target
      {t.Path("a/b/two/x"), -1},
      {t.Path("a//one"), -1},  // another spelling is asked about, not guessed
      {"one", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(KeptSize(walk->sizes, c.path), c.size) << c.path;
}

TEST(WalkSizes, LookupsInAnyOrderAcrossFoldersFindTheirOwnFile) {
  WalkSizes sizes;
  const char* const folders[] = {"/x", "/x/y", "/z"};
  for (unsigned k = 0; k < 3; ++k) {
    WalkSizes::Folder files;
    for (unsigned i = 0; i < 50; ++i) files.Add("f" + std::to_string(i), 1000 * k + i);
    files.Index();
    ASSERT_TRUE(sizes.Keep(folders[k], std::move(files)));
  }
  // In the walk's order, backwards, skipping, and back and forth between
  // folders, all with one hint, as a reader of a report looks them up.
  WalkSizes::Hint hint;
  std::vector<std::pair<std::string, unsigned long long>> order;
  for (int i = 0; i < 50; ++i) order.push_back({"/x/f" + std::to_string(i), i});
  for (int i = 49; i >= 0; i -= 3) order.push_back({"/z/f" + std::to_string(i), 2000 + i});
  for (int i = 0; i < 50; i += 7) {
    order.push_back({"/x/y/f" + std::to_string(i), 1000 + i});
    order.push_back({"/x/f" + std::to_string(49 - i), 49 - i});
  }
  for (const auto& [path, expected] : order) {
    unsigned long long size = 0;
    ASSERT_TRUE(sizes.Find(path, hint, size)) << path;
    EXPECT_EQ(size, expected) << path;
  }
  unsigned long long size = 0;
  EXPECT_FALSE(sizes.Find("/x/f50", hint, size));
  EXPECT_FALSE(sizes.Find("/x/f", hint, size));
  EXPECT_FALSE(sizes.Find("/x/y", hint, size));
  // The hint still works after a miss.
  ASSERT_TRUE(sizes.Find("/x/y/f3", hint, size));
  EXPECT_EQ(size, 1003u);
}

TEST(WalkSizes, BeyondTheBoundNoMoreFilesAreKept) {
  WalkSizes sizes;
  WalkSizes::Folder first;
  for (std::size_t i = 0; i + 1 < kMaxWalkSizes; ++i) first.Add(std::to_string(i), i);
  first.Index();
  ASSERT_TRUE(sizes.Keep("/first", std::move(first)));
  WalkSizes::Folder second;
  second.Add("a", 1);
  second.Add("b", 2);
  second.Index();
  EXPECT_FALSE(sizes.Keep("/second", std::move(second)));
  WalkSizes::Folder third;
  third.Add("c", 3);
  third.Index();
  EXPECT_FALSE(sizes.Keep("/third", std::move(third))) << "a folder that would fit after one "
                                                          "that did not is no longer kept";
  EXPECT_EQ(KeptSize(sizes, "/first/12345"), 12345);
  EXPECT_EQ(KeptSize(sizes, "/second/a"), -1);
  EXPECT_EQ(KeptSize(sizes, "/third/c"), -1);
}

// A probe that asks the system, as the window's does, and records what it
// was asked about.
std::mutex ProbedLock;
std::vector<std::string> Probed;

bool RecordedStat(const std::string& name, unsigned long& size) {
  {
    std::lock_guard<std::mutex> hold(ProbedLock);
    Probed.push_back(name);
  }
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  size = static_cast<unsigned long>(st.st_size);
  return true;
}

TEST(ScanProgress, ObjectsTheWalkMetAreAccountedWithTheSizesItFound) {
  TempTree t;
  t.Dir("d");
  t.Dir("d/sub");
  t.File("d/a", 100);
  t.File("d/shrinks", 2000);
  t.File("d/sub/c", 3);
  {
    std::lock_guard<std::mutex> hold(ProbedLock);
    Probed.clear();
  }
  ScanProgress progress(RecordedStat);
  ASSERT_TRUE(progress.StartWalk({t.Path("d")}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!progress.Walk()->SizesKnown.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(progress.Walk()->SizesKnown.load());
  unsigned long long total = 0, done = 0;
  progress.GetT(total, done);
  ASSERT_EQ(total, 2103u);

  // Between the walk and the report a file shrinks and another appears.
  t.File("d/shrinks", 1);
  t.File("d/new", 7);
  SizeAccounting& accounting = progress.Accounting();
  accounting.Queue(t.Path("d/a"));
  accounting.Queue(t.Path("d/shrinks"));
  accounting.Queue(t.root() + "/", "d/sub/c \t");  // as a report line names it
  accounting.Queue(t.Path("d/new"));
  accounting.Queue(t.Path("d/missing"));
  ASSERT_TRUE(accounting.Settle(std::chrono::seconds(20)));
  progress.GetT(total, done);
  // Every object the walk counted is accounted as the walk counted it, so
  // that a scan of it all ends with a full bar; the one it never met as it
  // is now.
  EXPECT_EQ(done, 2103u + 7u);
  EXPECT_DOUBLE_EQ(progress.Progress(), 1.0);
  {
    std::lock_guard<std::mutex> hold(ProbedLock);
    EXPECT_EQ(Probed, (std::vector<std::string>{t.Path("d/new"), t.Path("d/missing")}));
  }
  accounting.Stop();
  progress.StopWalk();
}

TEST(Progress, ComparesDoneWithTotalBytes) {
  TempTree t;
  t.File("f", 1000);
  ScanProgress progress(nullptr);
  EXPECT_FALSE(progress.Fraction());
  progress.Done().Add(250);
  EXPECT_FALSE(progress.Fraction());  // no total yet: the bar pulses
  ASSERT_TRUE(progress.StartWalk({t.Path("f")}));
  unsigned long long total = 0, done = 0;
  for (int i = 0; i < 10000 && total == 0; ++i) {
    progress.GetT(total, done);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(total, 1000u);
  EXPECT_EQ(done, 250u);
  EXPECT_TRUE(progress.Fraction());
  EXPECT_DOUBLE_EQ(progress.Progress(), 0.25);
  progress.Done().Add(750);
  EXPECT_DOUBLE_EQ(progress.Progress(), 1.0);
  progress.Done().Add(5000);  // more done than found: full, not beyond
  EXPECT_DOUBLE_EQ(progress.Progress(), 1.0);
  progress.Done().Reset();
  EXPECT_FALSE(progress.Fraction());
  progress.StopWalk();
}

TEST(DoneBytes, ASizeOfAnEndedRunIsDropped) {
  DoneBytes done;
  const unsigned first = done.Run();
  EXPECT_TRUE(done.AddOfRun(10, first));
  EXPECT_EQ(done.Get(), 10u);
  done.Reset();
  EXPECT_NE(done.Run(), first);
  EXPECT_FALSE(done.AddOfRun(99, first));
  EXPECT_EQ(done.Get(), 0u);
  EXPECT_TRUE(done.AddOfRun(5, done.Run()));
  EXPECT_EQ(done.Get(), 5u);
}

}  // namespace

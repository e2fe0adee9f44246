#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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

// Runs one walk to its end on this thread.
unsigned long long WalkNow(std::deque<std::string> targets) {
  auto walk = std::make_shared<SizeWalk>(std::move(targets));
  FileNum(new std::shared_ptr<SizeWalk>(walk));
  EXPECT_FALSE(walk->WalkerRunning.load());
  return walk->TotalBytes.load();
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

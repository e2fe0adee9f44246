#include "scan/SizeAccounting.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "scan/Progress.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::chrono::microseconds kSettle = std::chrono::seconds(10);

// Names are "[<folder>/]<size>" or "missing-<n>": the probe reads the size
// off the name.
bool SizeFromName(const std::string& name, unsigned long& size) {
  if (name.rfind("missing", 0) == 0) return false;
  size = std::stoul(name.substr(name.rfind('/') + 1));
  return true;
}

// A probe that holds the accounting thread at its first name until the
// test lets it go.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;

  bool WaitEntered(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, timeout, [&] { return entered; });
  }
  void Open() {
    std::lock_guard<std::mutex> hold(lock);
    open = true;
    changed.notify_all();
  }
};
Gate* TheGate = nullptr;

bool GatedSize(const std::string& name, unsigned long& size) {
  {
    std::unique_lock<std::mutex> hold(TheGate->lock);
    TheGate->entered = true;
    TheGate->changed.notify_all();
    TheGate->changed.wait(hold, [] { return TheGate->open; });
  }
  return SizeFromName(name, size);
}

class SizeAccountingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (TheGate) TheGate->Open();
    if (accounting_) {
      EXPECT_TRUE(accounting_->Settle(kSettle));
      accounting_->Stop();
    }
    TheGate = nullptr;
  }
  // The accounting under test, finding sizes with `probe`.
  SizeAccounting& Accounting(SizeProbe probe = SizeFromName) {
    accounting_ = std::make_unique<SizeAccounting>(probe, done_);
    return *accounting_;
  }
  // The accounting, holding its thread at its first name.
  SizeAccounting& Held(Gate*& gate) {
    TheGate = gate = &gate_;
    return Accounting(GatedSize);
  }
  unsigned long long Done() const { return done_.Get(); }

  DoneBytes done_;
  Gate gate_;
  std::unique_ptr<SizeAccounting> accounting_;
};

TEST_F(SizeAccountingTest, EveryQueuedNameIsAccountedAcrossBatches) {
  SizeAccounting& accounting = Accounting();
  // Not a whole number of batches, and some names that do not exist.
  const unsigned count = 3 * kSizeBatch + 17;
  unsigned long long expected = 0;
  for (unsigned i = 1; i <= count; ++i) {
    if (i % 7 == 0) {
      accounting.Queue("missing-" + std::to_string(i));
    } else {
      accounting.Queue(std::to_string(i));
      expected += i;
    }
  }
  ASSERT_TRUE(accounting.Settle(kSettle));
  EXPECT_EQ(Done(), expected);
  EXPECT_EQ(accounting.Waiting(), 0u);
  // Names collected below a batch reach the thread with the hand-off.
  accounting.Queue("5");
  accounting.HandOff();
  ASSERT_TRUE(accounting.Settle(kSettle));
  EXPECT_EQ(Done(), expected + 5);
}

TEST_F(SizeAccountingTest, SizesOfAnEndedRunNeverReachTheNextOne) {
  Gate* gate = nullptr;
  SizeAccounting& accounting = Held(gate);
  for (int i = 0; i < 100; ++i) accounting.Queue("1000");
  accounting.HandOff();
  // One more, not handed over yet when the run ends.
  accounting.Queue("1000");
  // The thread has the first name in its hands when the run ends.
  ASSERT_TRUE(gate->WaitEntered(seconds(10)));
  done_.Reset();
  accounting.Queue("7");  // the next run's first object
  gate->Open();
  ASSERT_TRUE(accounting.Settle(kSettle));
  EXPECT_EQ(Done(), 7u);
}

TEST_F(SizeAccountingTest, AFullQueueHoldsTheParserUntilThereIsRoom) {
  Gate* gate = nullptr;
  SizeAccounting& accounting = Held(gate);
  const unsigned count = 3 * kSizeQueueCapacity;
  std::mutex lock;
  std::condition_variable finished;
  bool submitted = false;
  // The parser's side on a thread of its own, so that the test can watch it wait.
  std::thread parser([&] {
    for (unsigned i = 0; i < count; ++i) accounting.Queue("2");
    accounting.HandOff();
    std::lock_guard<std::mutex> hold(lock);
    submitted = true;
    finished.notify_all();
  });
  ASSERT_TRUE(gate->WaitEntered(seconds(10)));
  {
    std::unique_lock<std::mutex> hold(lock);
    EXPECT_FALSE(finished.wait_for(hold, milliseconds(300), [&] { return submitted; }))
        << "the queue took every name while none could be accounted";
  }
  EXPECT_LE(accounting.Waiting(), kSizeQueueCapacity);
  EXPECT_GT(accounting.Waiting(), 0u);
  gate->Open();
  {
    std::unique_lock<std::mutex> hold(lock);
    EXPECT_TRUE(finished.wait_for(hold, seconds(20), [&] { return submitted; }));
  }
  parser.join();
  ASSERT_TRUE(accounting.Settle(kSettle));
  EXPECT_EQ(Done(), 2ull * count);
}

TEST_F(SizeAccountingTest, StopDropsWhatWaitsAndALaterNameStartsAgain) {
  Gate* gate = nullptr;
  SizeAccounting& accounting = Held(gate);
  for (int i = 0; i < 1000; ++i) accounting.Queue("3");
  accounting.HandOff();
  ASSERT_TRUE(gate->WaitEntered(seconds(10)));
  std::thread opener([&] { gate->Open(); });
  accounting.Stop();  // returns once the thread has ended
  opener.join();
  EXPECT_EQ(accounting.Waiting(), 0u);
  EXPECT_LT(Done(), 3000u);

  done_.Reset();
  accounting.Queue("11");  // the gate is open now
  ASSERT_TRUE(accounting.Settle(kSettle));
  EXPECT_EQ(Done(), 11u);
}

TEST_F(SizeAccountingTest, TheWalksSizesAreUsedOnlyOnceItHasEnded) {
  SizeAccounting& accounting = Accounting();
  auto walk = std::make_shared<SizeWalk>(std::deque<std::string>{"/w"});
  WalkSizes::Folder files;
  files.Add("5", 5000);  // the walk's size, where the probe would read 5
  files.Index();
  ASSERT_TRUE(walk->sizes.Keep("/w", std::move(files)));
  accounting.Follow(walk);
  // Still walking: what it has may be read only by the walker.
  accounting.Queue("/w/5");
  ASSERT_TRUE(accounting.Settle(kSettle));
  EXPECT_EQ(Done(), 5u);
  walk->SizesKnown.store(true);
  accounting.Queue("/w/", "5");
  accounting.Queue("6");
  ASSERT_TRUE(accounting.Settle(kSettle));
  EXPECT_EQ(Done(), 5u + 5000u + 6u);
  // The walk of a run that has ended no longer speaks for the names.
  accounting.Follow(nullptr);
  done_.Reset();
  accounting.Queue("/w/", "5");
  ASSERT_TRUE(accounting.Settle(kSettle));
  EXPECT_EQ(Done(), 5u);
}

// The scan's probe: a reported name as the scanner wrote it, against the
// object it names on disk.
TEST(ReportedObjectSize, ANameIsFoundAsTheSystemOrItsCanonicalNameFindsIt) {
  std::string dir = ::testing::TempDir() + "vt-reported-XXXXXX";
  ASSERT_NE(mkdtemp(&dir[0]), nullptr);
  std::ofstream(dir + "/file") << "12345";
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink("file", (dir + "/link").c_str()), 0);
  // Longer than the system takes, with a canonical name that it does take.
  std::string padded = dir;
  while (padded.size() <= PATH_MAX) padded += "/.";
  const struct {
    std::string name;
    bool found;
  } cases[] = {
      {dir + "/file", true},
      {dir + "/file  \t", true},  // the blanks before the verdict
      {dir + "/link", true},
      {dir + "/sub/../file", true},
      {padded + "/file", true},
      {padded + "/sub/../file ", true},
      {dir + "/missing", false},
      {dir + "/missing/../file", false},  // the system does not find it either
      {dir + "/file/..", false},
      {padded + "/missing", false},
  };
  for (const auto& c : cases) {
    unsigned long size = 0;
    EXPECT_EQ(ReportedObjectSize(c.name, size), c.found) << c.name.substr(0, 80);
    EXPECT_EQ(size, c.found ? 5u : 0u) << c.name.substr(0, 80);
  }
  unlink((dir + "/link").c_str());
  unlink((dir + "/file").c_str());
  rmdir((dir + "/sub").c_str());
  rmdir(dir.c_str());
}

}  // namespace

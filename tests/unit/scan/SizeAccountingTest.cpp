#include "scan/SizeAccounting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "scan/Progress.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr long long kSettleMicros = 10 * 1000 * 1000;

// Names are "<size>" or "missing-<n>": the probe reads the size off the name.
bool SizeFromName(const std::string& name, unsigned long& size) {
  if (name.rfind("missing", 0) == 0) return false;
  size = std::stoul(name);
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

unsigned long long Done() {
  unsigned long long total = 0, done = 0;
  GetT(total, done);
  return done;
}

class SizeAccountingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoneBytes();
    previous_ = SetSizeProbe(SizeFromName);
  }
  void TearDown() override {
    if (TheGate) TheGate->Open();
    ASSERT_TRUE(SizeAccountingSettle(kSettleMicros));
    SizeAccountingStop();
    SetSizeProbe(previous_);
    TheGate = nullptr;
    ResetDoneBytes();
  }
  // Holds the accounting thread at its next name.
  Gate& Hold() {
    TheGate = &gate_;
    SetSizeProbe(GatedSize);
    return gate_;
  }

  SizeProbe previous_ = nullptr;
  Gate gate_;
};

TEST_F(SizeAccountingTest, EveryQueuedNameIsAccountedAcrossBatches) {
  // Not a whole number of batches, and some names that do not exist.
  const unsigned count = 3 * kSizeBatch + 17;
  unsigned long long expected = 0;
  for (unsigned i = 1; i <= count; ++i) {
    if (i % 7 == 0) {
      AccountSizeLater("missing-" + std::to_string(i));
    } else {
      AccountSizeLater(std::to_string(i));
      expected += i;
    }
  }
  ASSERT_TRUE(SizeAccountingSettle(kSettleMicros));
  EXPECT_EQ(Done(), expected);
  EXPECT_EQ(SizeAccountingWaiting(), 0u);
  // Names collected below a batch reach the thread with the hand-off.
  AccountSizeLater("5");
  SizeAccountingHandOff();
  ASSERT_TRUE(SizeAccountingSettle(kSettleMicros));
  EXPECT_EQ(Done(), expected + 5);
}

TEST_F(SizeAccountingTest, SizesOfAnEndedRunNeverReachTheNextOne) {
  Gate& gate = Hold();
  for (int i = 0; i < 100; ++i) AccountSizeLater("1000");
  SizeAccountingHandOff();
  // One more, not handed over yet when the run ends.
  AccountSizeLater("1000");
  // The thread has the first name in its hands when the run ends.
  ASSERT_TRUE(gate.WaitEntered(seconds(10)));
  ResetDoneBytes();
  AccountSizeLater("7");  // the next run's first object
  gate.Open();
  ASSERT_TRUE(SizeAccountingSettle(kSettleMicros));
  EXPECT_EQ(Done(), 7u);
}

TEST_F(SizeAccountingTest, AFullQueueHoldsTheParserUntilThereIsRoom) {
  Gate& gate = Hold();
  const unsigned count = 3 * kSizeQueueCapacity;
  std::mutex lock;
  std::condition_variable finished;
  bool submitted = false;
  // The parser's side on a thread of its own, so that the test can watch it wait.
  std::thread parser([&] {
    for (unsigned i = 0; i < count; ++i) AccountSizeLater("2");
    SizeAccountingHandOff();
    std::lock_guard<std::mutex> hold(lock);
    submitted = true;
    finished.notify_all();
  });
  ASSERT_TRUE(gate.WaitEntered(seconds(10)));
  {
    std::unique_lock<std::mutex> hold(lock);
    EXPECT_FALSE(finished.wait_for(hold, milliseconds(300), [&] { return submitted; }))
        << "the queue took every name while none could be accounted";
  }
  EXPECT_LE(SizeAccountingWaiting(), kSizeQueueCapacity);
  EXPECT_GT(SizeAccountingWaiting(), 0u);
  gate.Open();
  {
    std::unique_lock<std::mutex> hold(lock);
    EXPECT_TRUE(finished.wait_for(hold, seconds(20), [&] { return submitted; }));
  }
  parser.join();
  ASSERT_TRUE(SizeAccountingSettle(kSettleMicros));
  EXPECT_EQ(Done(), 2ull * count);
}

TEST_F(SizeAccountingTest, StopDropsWhatWaitsAndALaterNameStartsAgain) {
  Gate& gate = Hold();
  for (int i = 0; i < 1000; ++i) AccountSizeLater("3");
  SizeAccountingHandOff();
  ASSERT_TRUE(gate.WaitEntered(seconds(10)));
  std::thread opener([&] { gate.Open(); });
  SizeAccountingStop();  // returns once the thread has ended
  opener.join();
  EXPECT_EQ(SizeAccountingWaiting(), 0u);
  EXPECT_LT(Done(), 3000u);

  ResetDoneBytes();
  SetSizeProbe(SizeFromName);
  AccountSizeLater("11");
  ASSERT_TRUE(SizeAccountingSettle(kSettleMicros));
  EXPECT_EQ(Done(), 11u);
}

}  // namespace

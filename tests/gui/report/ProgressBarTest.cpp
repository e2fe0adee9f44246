// The progress bar during and at the end of a report: it moves with the
// sizes of the objects named, is set only when it moves visibly, pulses at
// most every 20 ms, and shows where the run ended.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/StartControls.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"

namespace {
// Every pulse the program gives the bar, by its time.
std::vector<gint64> PulseTimes;
}  // namespace

// This definition takes the program's calls and hands them on to the
// toolkit's.
extern "C" void gtk_progress_bar_pulse(GtkProgressBar* bar) {
  using Pulse = void (*)(GtkProgressBar*);
  static const Pulse real = reinterpret_cast<Pulse>(dlsym(RTLD_NEXT, "gtk_progress_bar_pulse"));
  PulseTimes.push_back(g_get_monotonic_time());
  real(bar);
}

namespace scantest {
namespace {

void CountFraction(GObject*, GParamSpec*, gpointer count) {
  ++*static_cast<unsigned*>(count);
}

class ProgressBarTest : public ScanWindowTest {
 protected:
  double ScanAndWatch(unsigned& fractionsSet) {
    fractionsSet = 0;
    const gulong handler =
        g_signal_connect(ProgressBar, "notify::fraction", G_CALLBACK(CountFraction), &fractionsSet);
    SetTargets({tree_.path()});
    {
      CaptureFd quiet(1);
      EXPECT_TRUE(ScanToEnd());
    }
    g_signal_handler_disconnect(ProgressBar, handler);
    return gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(ProgressBar));
  }
};

TEST_F(ProgressBarTest, TheBarShowsTheLastObjectOfTheReport) {
  Tree("file a zeros:10\nfile b zeros:100\n");
  // No summary after the last object: nothing but the report's end
  // follows it.
  Replay(tree_ / "a - Ok\n" + tree_ / "b - Ok\n");
  unsigned set = 0;
  EXPECT_DOUBLE_EQ(ScanAndWatch(set), 1.0);
  // An object named twice at the end counts once.
  Replay(tree_ / "a - Ok\n" + tree_ / "a - Ok\n");
  EXPECT_DOUBLE_EQ(ScanAndWatch(set), 10.0 / 110.0);
}

TEST_F(ProgressBarTest, ARunWhoseFirstObjectEndedTheRunBeforeCountsIt) {
  Tree("file a zeros:10\nfile b zeros:100\n");
  Replay(tree_ / "a - Ok\n" + tree_ / "b - Ok\n");
  unsigned set = 0;
  EXPECT_DOUBLE_EQ(ScanAndWatch(set), 1.0);
  // The last object of the run before is this run's first: it is this
  // run's object all the same.
  Replay(tree_ / "b - Ok\n" + tree_ / "a - Ok\n");
  EXPECT_DOUBLE_EQ(ScanAndWatch(set), 1.0);
}

TEST_F(ProgressBarTest, TheBarIsSetOnlyWhenItMovesByAPixel) {
  Tree("file a zeros:1\nfile b zeros:1\nfile big zeros:99998\n");
  // a and b by turns: every line names a new object and moves the done
  // bytes by one in a hundred thousand, five hundredths over the report.
  const unsigned lines = 5000;
  std::string report;
  for (unsigned i = 0; i < lines; ++i) report += tree_ / (i % 2 ? "b - Ok\n" : "a - Ok\n");
  report += "Objects scanned: 5000\n";
  Replay(report);
  unsigned set = 0;
  EXPECT_DOUBLE_EQ(ScanAndWatch(set), lines / 100000.0);
  // One setting per thousandth at most, and the last value.
  EXPECT_GT(set, 0u);
  EXPECT_LE(set, 60u);
}

TEST_F(ProgressBarTest, TheBarPulsesAtMostEveryTwentyMilliseconds) {
  // An empty folder as the target: the walk finds nothing, so the bar can
  // only pulse, while the report names many objects in a burst.
  Tree("dir empty\n");
  std::string report;
  for (unsigned i = 0; i < 20000; ++i) report += tree_ / ("f" + std::to_string(i) + " - Ok\n");
  Replay(report);
  PulseTimes.clear();
  SetTargets({tree_ / "empty"});
  {
    CaptureFd quiet(1);
    ASSERT_TRUE(ScanToEnd());
  }
  ASSERT_FALSE(PulseTimes.empty()) << "the bar never pulsed";
  // The times are taken a little after the program's own clock reading,
  // so a gap may look a little shorter than it was; unthrottled pulses
  // come microseconds apart.
  std::string gaps;
  std::size_t tooSoon = 0;
  for (std::size_t i = 1; i < PulseTimes.size(); ++i) {
    const gint64 gap = PulseTimes[i] - PulseTimes[i - 1];
    gaps += " " + std::to_string(gap);
    if (gap < 15 * 1000) ++tooSoon;
  }
  EXPECT_EQ(tooSoon, 0u) << "of " << PulseTimes.size() << " pulses, gaps in us:" << gaps;
}

}  // namespace
}  // namespace scantest

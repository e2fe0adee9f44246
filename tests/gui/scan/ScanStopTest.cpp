// Stopping a scan run, children that are not the scanner, and a scanner
// that writes as fast as it can.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ScanWindow.h"
#include "app/StartControls.h"
#include "results/ResultActions.h"
#include "scan/ReportChannel.h"
#include "scan/ScanRun.h"
#include "tests/gui/GuiTestSupport.h"

namespace scantest {
namespace {

using Clock = std::chrono::steady_clock;

class ScanStopTest : public ScanWindowTest {
 protected:
  // A scan that stays on its first object for a minute unless stopped.
  void LongScan() {
    Tree("file a.txt \"a\"\nfile b.txt \"b\"\n");
    ScannerDelay(60000);
    SetTargets({tree_.path()});
  }
};

// A scanner that honours the request ends by itself, within the stop's
// grace: it is not killed (whatever the machine's load made the wait).
TEST_F(ScanStopTest, StopEndsAScannerThatHonoursTheRequestAtOnce) {
  LongScan();
  ASSERT_TRUE(StartAndWaitUntilScanning());
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  ASSERT_TRUE(WaitForReset());
  const int status = TheScanRun().Current().scannerStatus;
  EXPECT_TRUE(WIFEXITED(status)) << "the scanner was ended by signal " << WTERMSIG(status);
  EXPECT_FALSE(StartActive());
  EXPECT_TRUE(gtk_widget_get_sensitive(StartButton));
  EXPECT_TRUE(ScanListFile.empty());
}

TEST_F(ScanStopTest, AScannerThatIgnoresTheRequestIsKilledAfterTwoSeconds) {
  LongScan();
  ScannerIgnoresStop(true);
  ASSERT_TRUE(StartAndWaitUntilScanning());
  const pid_t scanner = ScannerPid;
  const auto begin = Clock::now();
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  const auto waited = Clock::now() - begin;
  // Two seconds of grace; a stop that never kills keeps the scanner for
  // its minute, far beyond the bound.
  EXPECT_GE(waited, std::chrono::milliseconds(1950));
  EXPECT_LT(waited, std::chrono::seconds(20));
  // Stopping: "Start" shown, both toggles insensitive until the reaping.
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_FALSE(gtk_widget_get_sensitive(StartButton));
  EXPECT_FALSE(gtk_widget_get_sensitive(StartButton1));
  EXPECT_TRUE(gtk_widget_get_sensitive(CureButton));
  EXPECT_EQ(ScannerPid, scanner);
  EXPECT_FALSE(ScanListFile.empty());
  ASSERT_TRUE(WaitForReset());
  EXPECT_TRUE(gtk_widget_get_sensitive(StartButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(StartButton1));
  EXPECT_TRUE(ScanListFile.empty());
  // Reaped by the reset: nothing is left to wait for.
  EXPECT_EQ(waitpid(scanner, nullptr, WNOHANG), -1);
  const int status = TheScanRun().Current().scannerStatus;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

TEST_F(ScanStopTest, OtherChildrenEndingDuringAScanAreLeftToTheirOwners) {
  LongScan();
  ASSERT_TRUE(StartAndWaitUntilScanning());

  // The updater and the browser run through system(), which must get its
  // own child's status.
  const int status = system("exit 3");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  std::atomic<int> threadStatus{-1};
  std::atomic<bool> done{false};
  std::thread updater([&] {
    threadStatus = system("sleep 0.2; exit 4");
    done = true;
  });
  EXPECT_TRUE(guitest::WaitFor([&] { return done.load(); }));
  updater.join();
  ASSERT_TRUE(WIFEXITED(threadStatus.load()));
  EXPECT_EQ(WEXITSTATUS(threadStatus.load()), 4);
  guitest::Drain();

  EXPECT_NE(ScannerPid, 0);
  EXPECT_TRUE(StartActive());
  EXPECT_EQ(StartLabel(), "Stop");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  ASSERT_TRUE(WaitForReset());
}

// The number of the flood line that the status bar shows; -1 for none.
long FloodLineShown(const std::string& text) {
  const std::string mark = "/standin-flood-";
  const std::size_t at = text.rfind(mark);
  if (at == std::string::npos) return -1;
  return std::atol(text.c_str() + at + mark.size());
}

// The scanner floods the pipe; the report's watch then waits behind the
// window's repaints, so that the window keeps repainting, timers keep
// running and Stop is taken; the scanner, which honours it, ends without
// being killed. The bounds on the waits catch a window that stops
// answering (a read of the pipe that does not yield takes the whole
// flood); they sit far above what a loaded machine adds.
TEST_F(ScanStopTest, TheWindowStaysResponsiveWhileTheScannerFloodsThePipe) {
  // VT_SCAN_FLOOD_LINES makes it a measurement of a longer report.
  const char* wanted = getenv("VT_SCAN_FLOOD_LINES");
  const long lines = wanted && *wanted ? atol(wanted) : 300000;
  ScannerFlood(lines);
  SetTargets({tree_.path()});

  // Timers run at the default priority, repaints at GDK_PRIORITY_REDRAW:
  // a probe notes how late each of them gets its turn.
  struct Probe {
    gint64 due = 0;
    gint64 worstTimer = 0;
    gint64 worstRepaint = 0;
    int repaints = 0;
    int yielding = 0;  // ticks that found the report's watch behind repaints
  } probe;
  const int nullFd = open("/dev/null", O_WRONLY);
  const int savedOut = dup(1);
  fflush(stdout);
  dup2(nullFd, 1);

  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  // Measured only once the scanner is under way.
  const bool started =
      guitest::WaitFor([&] { return Exists(log_ / "scanner.log"); }, std::chrono::seconds(20));
  const auto floodStart = Clock::now();
  probe.due = g_get_monotonic_time() + 20000;
  const guint tick = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Probe*>(data);
        const gint64 now = g_get_monotonic_time();
        if (now - p->due > p->worstTimer) p->worstTimer = now - p->due;
        p->due = now + 20000;
        if (TheScanRun().Channel().Yielding()) ++p->yielding;
        struct Asked {
          Probe* probe;
          gint64 at;
        };
        g_idle_add_full(
            GDK_PRIORITY_REDRAW,
            [](gpointer asked) -> gboolean {
              auto* a = static_cast<Asked*>(asked);
              const gint64 late = g_get_monotonic_time() - a->at;
              if (late > a->probe->worstRepaint) a->probe->worstRepaint = late;
              ++a->probe->repaints;
              return FALSE;
            },
            new Asked{p, now}, [](gpointer asked) { delete static_cast<Asked*>(asked); });
        return TRUE;
      },
      &probe);
  // Stop once half the report has been read and the window has repainted
  // a few times meanwhile (a fast window reads half the flood in a few of
  // the probe's ticks), from the main loop as a click would.
  struct StopAt {
    gint64 requested = 0;
    gint64 taken = 0;
  } stop;
  const bool underway = guitest::WaitFor(
      [&] { return FloodLineShown(StatusBarText()) >= lines / 2 && probe.repaints > 10; },
      std::chrono::seconds(60));
  const double seconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
  const long read = FloodLineShown(StatusBarText());
  stop.requested = g_get_monotonic_time();
  g_timeout_add(
      0,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<StopAt*>(data);
        s->taken = g_get_monotonic_time();
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
        return FALSE;
      },
      &stop);
  const bool reset = WaitForReset(30);
  g_source_remove(tick);
  // Repaint probes already queued point at `probe` on this stack: let them
  // run now, not after this frame is gone.
  guitest::Drain();
  fflush(stdout);
  dup2(savedOut, 1);
  close(savedOut);
  close(nullFd);

  ASSERT_TRUE(started);
  ASSERT_TRUE(underway) << "half the flood read with " << probe.repaints << " repaints";
  // The repaints came while the scanner still wrote.
  ASSERT_LT(read, lines);
  ASSERT_TRUE(reset);
  std::printf("flood: %ld lines in %.2f s through the window (%.0f lines/s)\n", read, seconds,
              read / seconds);
  EXPECT_GT(probe.repaints, 10);
  EXPECT_GT(probe.yielding, 0) << "the watch never gave way to the repaints";
  std::printf("flood: timers waited up to %lld us, repaints %lld us, Stop %lld us\n",
              static_cast<long long>(probe.worstTimer), static_cast<long long>(probe.worstRepaint),
              static_cast<long long>(stop.taken - stop.requested));
  EXPECT_LT(probe.worstTimer, 1500 * 1000) << "timers waited " << probe.worstTimer << " us";
  EXPECT_LT(probe.worstRepaint, 1500 * 1000) << "repaints waited " << probe.worstRepaint << " us";
  EXPECT_LT(stop.taken - stop.requested, 1500 * 1000);
  // The scanner ended on the request, not by the kill two seconds later.
  const int status = TheScanRun().Current().scannerStatus;
  EXPECT_TRUE(WIFEXITED(status)) << "the scanner was ended by signal " << WTERMSIG(status);
  // The run ended mid-flood: the last object shown before the run's end
  // line is not the flood's last line.
  const auto& texts = StatusTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_THAT(texts.back(), ::testing::StartsWith("Scan stopped: "));
  const long last = FloodLineShown(texts[texts.size() - 2]);
  EXPECT_GE(last, read);
  EXPECT_LT(last, lines);
}

}  // namespace
}  // namespace scantest

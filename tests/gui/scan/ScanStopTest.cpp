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
#include "tests/gui/GuiTestSupport.h"

namespace scantest {
namespace {

using Clock = std::chrono::steady_clock;

class ScanStopTest : public ScanWindowTest {};

TEST_F(ScanStopTest, StopEndsAScannerThatHonoursTheRequestAtOnce) {
  UseReport(tree_ / "a - Ok\n", /*hold=*/true);
  SetTargets({tree_.path()});
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  ASSERT_TRUE(WaitForHolding());
  const auto begin = Clock::now();
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(1500));
  ASSERT_TRUE(WaitForReset());
  EXPECT_FALSE(StartActive());
  EXPECT_TRUE(gtk_widget_get_sensitive(StartButton));
  EXPECT_TRUE(ScanListFile.empty());
}

TEST_F(ScanStopTest, AScannerThatIgnoresTheRequestIsKilledAfterTwoSeconds) {
  UseReport(tree_ / "a - Ok\n", /*hold=*/true, /*ignoreUsr1=*/true);
  SetTargets({tree_.path()});
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  ASSERT_TRUE(WaitForHolding());
  const pid_t scanner = ScannerPid;
  const auto begin = Clock::now();
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  const auto waited = Clock::now() - begin;
  EXPECT_GE(waited, std::chrono::milliseconds(1950));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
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
}

TEST_F(ScanStopTest, OtherChildrenEndingDuringAScanAreLeftToTheirOwners) {
  UseReport(tree_ / "a - Ok\n", /*hold=*/true);
  SetTargets({tree_.path()});
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  ASSERT_TRUE(WaitForHolding());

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

// The scanner floods the pipe; the window keeps repainting, timers keep
// running and Stop is taken within 200 ms.
TEST_F(ScanStopTest, TheWindowStaysResponsiveWhileTheScannerFloodsThePipe) {
  for (int i = 0; i < 1000; ++i) WriteFile(tree_ / ("f" + std::to_string(i)), "x");
  // VT_SCAN_FLOOD_LINES makes it a measurement of a longer report.
  const char* wanted = getenv("VT_SCAN_FLOOD_LINES");
  const long lines = wanted && *wanted ? atol(wanted) : 300000;
  UseReport("", /*hold=*/true);
  setenv("VT_REPLAY_FLOOD", std::to_string(lines).c_str(), 1);
  setenv("VT_REPLAY_FLOOD_DIR", tree_.path().c_str(), 1);
  SetTargets({tree_.path()});

  // Timers run at the default priority, repaints at GDK_PRIORITY_REDRAW:
  // a probe notes how late each of them gets its turn.
  struct Probe {
    gint64 due = 0;
    gint64 worstTimer = 0;
    gint64 worstRepaint = 0;
    int repaints = 0;
  } probe;
  const int nullFd = open("/dev/null", O_WRONLY);
  const int savedOut = dup(1);
  fflush(stdout);
  dup2(nullFd, 1);

  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  // Measured only once the scanner is under way.
  ASSERT_TRUE(guitest::WaitFor([&] { return Exists(log_ / "args"); }));
  const auto floodStart = Clock::now();
  probe.due = g_get_monotonic_time() + 20000;
  const guint tick = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Probe*>(data);
        const gint64 now = g_get_monotonic_time();
        if (now - p->due > p->worstTimer) p->worstTimer = now - p->due;
        p->due = now + 20000;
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
  // Stop once the report is well under way, from the main loop as a click would.
  struct StopAt {
    gint64 requested = 0;
    gint64 taken = 0;
  } stop;
  const bool holding = WaitForHolding(60);
  const double seconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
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
  fflush(stdout);
  dup2(savedOut, 1);
  close(savedOut);
  close(nullFd);

  ASSERT_TRUE(holding);
  ASSERT_TRUE(reset);
  std::printf("flood: %ld lines in %.2f s through the window (%.0f lines/s)\n", lines, seconds,
              lines / seconds);
  EXPECT_GT(probe.repaints, 10);
  EXPECT_LT(probe.worstTimer, 200 * 1000) << "timers waited " << probe.worstTimer << " us";
  EXPECT_LT(probe.worstRepaint, 200 * 1000) << "repaints waited " << probe.worstRepaint << " us";
  EXPECT_LT(stop.taken - stop.requested, 200 * 1000);
}

}  // namespace
}  // namespace scantest

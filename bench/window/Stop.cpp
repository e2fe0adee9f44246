// Stop while the scanner floods the pipe: the press is made once the flood
// has kept the window busy for a while, from inside the main loop, as a
// click would come.
#include <stdlib.h>

#include <cstdio>
#include <cstring>

#include "app/StartControls.h"
#include "bench/window/Loop.h"
#include "bench/window/Scenarios.h"
#include "scan/ScanControl.h"

namespace benchwin {

namespace {

// Counted from the first growth the meter sees, not from the press that starts the scan.
constexpr double kFloodBeforeStop = 1.5;

}  // namespace

// Results are set only after every check has passed, so a run that fails part way leaves r
// untouched.
bool RunStop(const Options&, bench::Results& r) {
  if (!WaitForWindow()) return false;
  // Set before the click, so that a child started by it inherits the variable; it is removed right
  // after, and later children do not get it.
  setenv("VT_SCANNER_FLOOD", "2000000000", 1);
  StartWatch watch;
  LoopMeter meter;
  meter.Start();
  gtk_button_clicked(GTK_BUTTON(StartButton));
  unsetenv("VT_SCANNER_FLOOD");
  if (!PumpUntil([&] { return meter.FirstGrowthAt() > 0; }, 30)) {
    std::fprintf(stderr, "vt-bench-window: the flood never reached the window\n");
    return false;
  }
  const double flooding = meter.FirstGrowthAt();
  PumpUntil([&] { return bench::Now() - flooding >= kFloodBeforeStop; }, 30);
  // Copied now, because the wait below lasts until ScannerPid is 0 again, while EndWatch needs the
  // number of this scanner.
  const pid_t scanner = ScannerPid;
  if (scanner == 0) {
    std::fprintf(stderr, "vt-bench-window: the flooding scanner ended by itself\n");
    return false;
  }
  const long long echoedBefore = meter.Size();

  EndWatch end(scanner);
  // Taken before the click, so the time spent in the click's own handlers counts in all three
  // intervals: pressed at 10.0 and reset at 10.4 gives a reset_s of 0.4.
  const double pressed = bench::Now();
  watch.Arm(pressed);
  gtk_button_clicked(GTK_BUTTON(StartButton));
  double resetAt = 0;
  if (!PumpUntil(
          [&] {
            // Both must hold in the same check: the pid cleared and the button usable again.
            if (ScannerPid == 0 && gtk_widget_is_sensitive(StartButton)) resetAt = bench::Now();
            return resetAt > 0;
          },
          30)) {
    std::fprintf(stderr, "vt-bench-window: the window did not come back after Stop\n");
    return false;
  }
  const double endSeen = end.Join();
  meter.Stop();
  if (watch.InactiveAt() == 0 || std::strcmp(watch.InactiveLabel(), "Start") != 0) {
    std::fprintf(stderr, "vt-bench-window: after Stop the button read \"%s\"\n",
                 watch.InactiveLabel());
    return false;
  }
  if (endSeen == 0) {
    std::fprintf(stderr, "vt-bench-window: the scanner's end was never seen\n");
    return false;
  }
  r.Set("label_s", watch.InactiveAt() - pressed);
  r.Set("reset_s", resetAt - pressed);
  r.Set("end_seen_s", endSeen - pressed);
  r.Set("flood_bytes_before_stop", static_cast<double>(echoedBefore));
  return true;
}

}  // namespace benchwin

// A whole scan of the generated tree through the window: from the Start
// press to the end-of-run reset, less the second the child waits on
// purpose before it starts the scanner.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/StartControls.h"
#include "bench/window/Loop.h"
#include "bench/window/ScannerAlone.h"
#include "bench/window/Scenarios.h"

namespace benchwin {

namespace {

// The child sleeps this long between fork and exec.
constexpr double kChildWait = 1.0;

}  // namespace

bool RunScan(const Options& o, bench::Results& r) {
  const auto manifest = bench::ReadKeyValues(o.tree + ".manifest");
  if (!manifest.count("infected")) {
    std::fprintf(stderr, "vt-bench-window: no manifest beside %s\n", o.tree.c_str());
    return false;
  }
  const int infected = std::atoi(manifest.at("infected").c_str());
  if (!WaitForWindow()) return false;

  StartWatch watch;
  const double pressed = bench::Now();
  watch.Arm(pressed);
  gtk_button_clicked(GTK_BUTTON(StartButton));
  if (!PumpUntil([&] { return watch.ResetAt() > 0; }, 600)) {
    std::fprintf(stderr, "vt-bench-window: the scan did not end\n");
    return false;
  }
  const double window = watch.ResetAt() - pressed - kChildWait;
  Settle(0.1);
  // A scan that found less than the tree holds did less work.
  if (TopLevelRows() != infected) {
    std::fprintf(stderr, "vt-bench-window: %d result rows, the tree has %d infected files\n",
                 TopLevelRows(), infected);
    return false;
  }

  ScannerFiles files;
  ScannerTiming scanner;
  if (!WriteScannerFiles(o.scratch, files) ||
      !TimeScanner(o.scanner, files, {}, o.scratch, scanner))
    return false;
  unlink(files.conf.c_str());
  unlink(files.list.c_str());

  r.Set("window_s", window);
  r.Set("scanner_s", scanner.seconds);
  r.Set("ratio", window / scanner.seconds);
  r.Set("scanner_lines", static_cast<double>(scanner.lines));
  r.Set("scanner_lines_per_s", static_cast<double>(scanner.lines) / scanner.seconds);
  return true;
}

}  // namespace benchwin

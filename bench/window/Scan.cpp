// A whole scan of the generated tree through the window: from the Start
// press to the end-of-run reset, less the second the child waits on
// purpose before it starts the scanner.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/StartControls.h"
#include "bench/support/Counted.h"
#include "bench/window/Loop.h"
#include "bench/window/ScannerAlone.h"
#include "bench/window/Scenarios.h"
#include "scan/ScanControl.h"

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
  const bench::ChildUsage childrenBefore = bench::ChildrenSoFar();
  const double cpuBefore = bench::CpuSeconds();
  const double pressed = bench::Now();
  watch.Arm(pressed);
  bench::CountFrom();
  gtk_button_clicked(GTK_BUTTON(StartButton));
  const double started = bench::Now();
  // When the scanner ended, to tell the window's part after its end (the
  // rest of the pipe, the end of the run) from the scan itself.
  const pid_t child = ScannerPid;
  EndWatch end(child);
  if (!PumpUntil([&] { return watch.ResetAt() > 0; }, 600)) {
    std::fprintf(stderr, "vt-bench-window: the scan did not end\n");
    return false;
  }
  bench::CountTo();
  const double window = watch.ResetAt() - pressed - kChildWait;
  const double cpu = bench::CpuSeconds() - cpuBefore;
  const double scannerEnded = child > 0 ? end.Join() : 0;
  // The scanner has been waited for by the end-of-run reset.
  const bench::ChildUsage children = bench::ChildrenSoFar();
  Settle(0.1);
  // A scan that found less than the tree holds did less work.
  if (TopLevelRows() != infected) {
    std::fprintf(stderr, "vt-bench-window: %d result rows, the tree has %d infected files\n",
                 TopLevelRows(), infected);
    return false;
  }

  ScannerFiles files;
  ScannerTiming alone;
  if (!WriteScannerFiles(o.scratch, files) || !TimeScanner(o.scanner, files, {}, o.scratch, alone))
    return false;
  unlink(files.conf.c_str());
  unlink(files.list.c_str());

  r.Set("window_s", window);
  r.Set("window_cpu_s", cpu);
  r.Set("scanner_cpu_in_window_s", children.cpu - childrenBefore.cpu);
  r.Set("scanner_waits_in_window", static_cast<double>(children.waits - childrenBefore.waits));
  r.Set("scanner_preempted_in_window",
        static_cast<double>(children.preempted - childrenBefore.preempted));
  r.Set("press_s", started - pressed);
  if (scannerEnded > 0) {
    r.Set("scanner_in_window_s", scannerEnded - pressed - kChildWait);
    r.Set("after_scanner_s", watch.ResetAt() - scannerEnded);
  }
  r.Set("scanner_s", alone.seconds);
  r.Set("scanner_cpu_s", alone.usage.cpu);
  r.Set("scanner_waits", static_cast<double>(alone.usage.waits));
  r.Set("scanner_preempted", static_cast<double>(alone.usage.preempted));
  r.Set("ratio", window / alone.seconds);
  r.Set("scanner_lines", static_cast<double>(alone.lines));
  r.Set("scanner_lines_per_s", static_cast<double>(alone.lines) / alone.seconds);
  return true;
}

}  // namespace benchwin

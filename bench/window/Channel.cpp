// A replayed report of a large scan through the real pipe into the window.
//
// The window's rate is taken from the growth of its echo (every result
// line is echoed to standard output, which goes to a file here) between
// the first and the last flush, so the deliberate second before the
// scanner starts does not count, and neither does the replay's start.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "app/StartControls.h"
#include "bench/support/Counted.h"
#include "bench/window/Loop.h"
#include "bench/window/ScannerAlone.h"
#include "bench/window/Scenarios.h"
#include "scan/ScanControl.h"

namespace benchwin {

bool RunChannel(const Options& o, bench::Results& r) {
  const auto manifest = bench::ReadKeyValues(o.report + ".manifest");
  if (!manifest.count("result_lines") || !manifest.count("top_rows") || !manifest.count("lines")) {
    std::fprintf(stderr, "vt-bench-window: no manifest beside %s\n", o.report.c_str());
    return false;
  }
  const double resultLines = std::atof(manifest.at("result_lines").c_str());
  const double reportLines = std::atof(manifest.at("lines").c_str());
  const int topRows = std::atoi(manifest.at("top_rows").c_str());
  if (!WaitForWindow()) return false;

  setenv("VT_SCANNER_REPLAY", o.report.c_str(), 1);
  StartWatch watch;
  LoopMeter meter;
  const long rssBefore = bench::StatusKb("VmRSS");
  if (rssBefore < 0 || !bench::ResetPeakRss()) {
    std::fprintf(stderr, "vt-bench-window: cannot read or reset the peak memory\n");
    return false;
  }
  meter.Start();
  const double cpuBefore = bench::CpuSeconds();
  const double pressed = bench::Now();
  watch.Arm(pressed);
  bench::CountFrom();
  gtk_button_clicked(GTK_BUTTON(StartButton));
  const bool ended = PumpUntil([&] { return watch.ResetAt() > 0; }, 600);
  // The reset has read the pipe to its end; the echo is flushed as it is
  // at every end of a read.
  std::fflush(stdout);
  bench::CountTo();
  const double cpu = bench::CpuSeconds() - cpuBefore;
  if (!ended) {
    std::fprintf(stderr, "vt-bench-window: the replayed scan did not end\n");
    return false;
  }
  meter.SampleOutput();
  meter.Stop();
  Settle(0.2);
  const long peak = bench::StatusKb("VmHWM");
  unsetenv("VT_SCANNER_REPLAY");

  // Every result line must have been handled, and every finding shown.
  const long echoed = bench::CountLines(o.echo);
  if (echoed != static_cast<long>(resultLines)) {
    std::fprintf(stderr, "vt-bench-window: %ld lines echoed, the report has %.0f\n", echoed,
                 resultLines);
    return false;
  }
  if (TopLevelRows() != topRows) {
    std::fprintf(stderr, "vt-bench-window: %d result rows, the report names %d objects\n",
                 TopLevelRows(), topRows);
    return false;
  }
  const double span = meter.LastGrowthAt() - meter.FirstGrowthAt();
  const double share = static_cast<double>(meter.LastGrowthSize() - meter.FirstGrowthSize()) /
                       static_cast<double>(meter.Size());
  if (span <= 0 || share <= 0) {
    std::fprintf(stderr, "vt-bench-window: the echo did not grow while it was watched\n");
    return false;
  }
  const double windowRate = share * resultLines / span;

  ScannerFiles files;
  ScannerTiming scanner;
  if (!WriteScannerFiles(o.scratch, files) ||
      !TimeScanner(o.scanner, files, {"VT_SCANNER_REPLAY"}, o.scratch, scanner))
    return false;
  const double scannerRate = static_cast<double>(scanner.lines) / scanner.seconds;

  // The replay itself must be far faster than the window, or the window's
  // figure would be the replay's.
  int status = -1;
  const double replay =
      bench::RunTimed({o.scanner, "-fl", "-@+" + files.list, "-ini=" + files.conf}, "/dev/null",
                      {"VT_SCANNER_REPLAY=" + o.report}, &status);
  if (replay <= 0 || status != 0) {
    std::fprintf(stderr, "vt-bench-window: the replay alone failed\n");
    return false;
  }
  unlink(files.conf.c_str());
  unlink(files.list.c_str());

  r.Set("window_lines_per_s", windowRate);
  r.Set("scanner_lines_per_s", scannerRate);
  r.Set("ratio", windowRate / scannerRate);
  r.Set("mem_growth_mb", static_cast<double>(peak - rssBefore) / 1024.0);
  r.Set("max_stall_ms", meter.MaxLateMs());
  r.Set("max_stall_after_press_s", meter.MaxLateAt() - pressed);
  r.Set("replay_lines_per_s", reportLines / replay);
  r.Set("window_run_s", watch.ResetAt() - pressed);
  r.Set("window_cpu_s", cpu);
  r.Set("rows", TopLevelRows());
  return true;
}

}  // namespace benchwin

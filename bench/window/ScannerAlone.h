// The limit side of the window benchmarks: the stand-in scanner on its
// own, with the very configuration and target list that a Start press of
// the window gives it, its report going to /dev/null.
#pragma once

#include <string>
#include <vector>

#include "bench/support/Bench.h"

namespace benchwin {

struct ScannerFiles {
  std::string conf;  // the scan-time configuration, as the child writes it
  std::string list;  // the ticked targets of the window's list
};

// Writes both files into `dir` from the main configuration and the
// window's target list; false when either cannot be written.
bool WriteScannerFiles(const std::string& dir, ScannerFiles& files);

struct ScannerTiming {
  double seconds = 0;  // spawn to exit, report to /dev/null
  bench::ChildUsage usage;  // what that run used
  long lines = 0;      // lines of the report (counted in an untimed run)
};

// One timed run, report to /dev/null: its seconds, or -1 when the scanner
// failed (an exit status above 1). `usage` receives what it used.
double TimeScannerOnce(const std::string& scanner, const ScannerFiles& files,
                       const std::vector<std::string>& env, bench::ChildUsage* usage = nullptr);

// One untimed run that counts the report's lines (and leaves the caches
// warm), then one timed run. `env` as for bench::Spawn. False when the
// scanner failed (an exit status above 1).
bool TimeScanner(const std::string& scanner, const ScannerFiles& files,
                 const std::vector<std::string>& env, const std::string& scratch,
                 ScannerTiming& out);

}  // namespace benchwin

// The window benchmarks. Each runs once, inside the real program's main
// loop after its start-up, and adds its measurements to the results; false
// when it could not measure (the reason is on standard error).
#pragma once

#include <string>

#include "bench/support/Bench.h"

namespace benchwin {

struct Options {
  std::string mode;
  std::string results;  // file of "key value" lines, appended to
  std::string scanner;  // the stand-in scanner
  std::string report;   // channel: the report to replay
  std::string tree;     // scan, status: the generated tree
  std::string scratch;  // a folder for the limit runs' files
  std::string echo;     // channel, stop: where standard output goes
  int rows = 0;         // status
  int calls = 0;        // status
};

// A replayed report through the pipe: lines per second against the
// scanner's own rate on the tree, peak memory growth, longest stall.
bool RunChannel(const Options& options, bench::Results& results);
// A scan of the tree from the Start press to the end-of-run reset, against
// the scanner alone.
bool RunScan(const Options& options, bench::Results& results);
// A Stop press while the scanner floods the pipe: until the Start label is
// back, until the reset, and when the scanner's end could be seen.
bool RunStop(const Options& options, bench::Results& results);
// ChangeResult over `rows` rows, `calls` times.
bool RunStatus(const Options& options, bench::Results& results);

// Waits until the main window is mapped and the loop has gone quiet.
bool WaitForWindow();

}  // namespace benchwin

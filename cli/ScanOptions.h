// What the scan command was asked to do on its command line:
//   vantor-scan [--cure] [--quiet] [--scheduled] [--notify] [--] [PATH...]
#pragma once

#include <string>
#include <vector>

namespace scancommand {

struct ScanOptions {
  bool cure = false;       // cure what the scan finds, as Cure in the window does
  bool quiet = false;      // nothing on standard output; errors still go to standard error
  bool scheduled = false;  // the run is the schedule's (so recorded)
  bool notify = false;     // detections are told on the desktop
  // The paths given that exist, made absolute against the caller's
  // folder, in the order given and each once; their bytes as given.
  std::vector<std::string> paths;
  // The paths given that do not exist.
  std::vector<std::string> missing;
  // Whether the command ends at once (help, version, a usage error) with
  // `exitStatus`, after `output` on standard output and `error` on
  // standard error.
  bool exit = false;
  int exitStatus = 0;
  std::string output;
  std::string error;
};

// The exit statuses: as clamscan's.
constexpr int kExitClean = 0;
constexpr int kExitDetections = 1;
constexpr int kExitCouldNotRun = 2;

// Parses argv[1..argc-1]; relative paths are taken under `cwd`. Texts are
// in the program's catalogue; call after it is bound.
ScanOptions ParseScanOptions(int argc, const char* const* argv, const std::string& cwd);

}  // namespace scancommand

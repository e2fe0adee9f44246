#include "bench/window/ScannerAlone.h"

#include <unistd.h>

#include <cstdio>
#include <deque>

#include "bench/support/Bench.h"
#include "config/ConfHolder.h"
#include "targets/FileList.h"

namespace benchwin {

namespace {

// The stand-in's exit status: 0 all clean, 1 something found; above that
// it could not do its work.
bool ScannerOk(int status) {
  return status == 0 || status == 1;
}

}  // namespace

bool WriteScannerFiles(const std::string& dir, ScannerFiles& files) {
  files.conf = dir + "/scanner-alone.ini";
  files.list = dir + "/scanner-alone.list";
  if (!getMainConf().CreateIniFile(files.conf, ConfHolder::PartAll)) return false;
  std::deque<std::string> targets;
  GtkTreeView2FileList(GetFileView(), targets);
  std::string text;
  for (const std::string& target : targets) text += target + "\n";
  return !targets.empty() && bench::WriteText(files.list, text);
}

bool TimeScanner(const std::string& scanner, const ScannerFiles& files,
                 const std::vector<std::string>& env, const std::string& scratch,
                 ScannerTiming& out) {
  const std::vector<std::string> argv = {scanner, "-fl", "-@+" + files.list, "-ini=" + files.conf};
  const std::string counted = scratch + "/scanner-alone.report";
  int status = -1;
  if (bench::RunTimed(argv, counted, env, &status) < 0 || !ScannerOk(status)) {
    std::fprintf(stderr, "vt-bench-window: the scanner failed (status %d)\n", status);
    return false;
  }
  out.lines = bench::CountLines(counted);
  unlink(counted.c_str());
  out.seconds = bench::RunTimed(argv, "/dev/null", env, &status);
  if (out.seconds < 0 || !ScannerOk(status)) {
    std::fprintf(stderr, "vt-bench-window: the scanner failed (status %d)\n", status);
    return false;
  }
  return true;
}

}  // namespace benchwin

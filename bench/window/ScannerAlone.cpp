/*
 * Runs the scanner outside the window on a configuration and target list taken from the window's
 * current state. WriteScannerFiles has to come first, since both runs get their arguments from the
 * paths it fills in. The line count and the timing come from separate runs, so writing the report
 * to a file does not weigh on the measured seconds.
 */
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
  // An empty target list counts as failure and no list file is written, though the configuration
  // already is.
  return !targets.empty() && bench::WriteText(files.list, text);
}

namespace {

std::vector<std::string> ScannerArgv(const std::string& scanner, const ScannerFiles& files) {
  return {scanner, "-fl", "-@+" + files.list, "-ini=" + files.conf};
}

}  // namespace

double TimeScannerOnce(const std::string& scanner, const ScannerFiles& files,
                       const std::vector<std::string>& env, bench::ChildUsage* usage) {
  // Starts at a value ScannerOk rejects, so a run that never sets it counts as failed.
  int status = -1;
  const bench::ChildUsage before = bench::ChildrenSoFar();
  const double seconds = bench::RunTimed(ScannerArgv(scanner, files), "/dev/null", env, &status);
  const bench::ChildUsage after = bench::ChildrenSoFar();
  if (usage) {
    // The counters are running totals, so the difference is this run's share: 2.5 before and 4.0
    // after give 1.5. It is filled in even when the run failed.
    usage->cpu = after.cpu - before.cpu;
    usage->waits = after.waits - before.waits;
    usage->preempted = after.preempted - before.preempted;
  }
  if (seconds < 0 || !ScannerOk(status)) {
    std::fprintf(stderr, "vt-bench-window: the scanner failed (status %d)\n", status);
    return -1;
  }
  return seconds;
}

bool TimeScanner(const std::string& scanner, const ScannerFiles& files,
                 const std::vector<std::string>& env, const std::string& scratch,
                 ScannerTiming& out) {
  const std::string counted = scratch + "/scanner-alone.report";
  int status = -1;
  if (bench::RunTimed(ScannerArgv(scanner, files), counted, env, &status) < 0 ||
      !ScannerOk(status)) {
    std::fprintf(stderr, "vt-bench-window: the scanner failed (status %d)\n", status);
    return false;
  }
  out.lines = bench::CountLines(counted);
  unlink(counted.c_str());
  // A failed timed run leaves -1 here, which the return below turns into false.
  out.seconds = TimeScannerOnce(scanner, files, env, &out.usage);
  return out.seconds >= 0;
}

}  // namespace benchwin

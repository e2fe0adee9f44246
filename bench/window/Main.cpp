// vt-bench-window: the program itself, started as a user starts it, with
// one benchmark run in its main loop.
//
//   vt-bench-window channel RESULTS --scanner S --report FILE --echo FILE --scratch DIR
//   vt-bench-window scan    RESULTS --scanner S --tree TREE --scratch DIR
//   vt-bench-window stop    RESULTS --scanner S --echo FILE
//   vt-bench-window status  RESULTS --tree TREE --rows N --calls N
//
// HOME must hold the user settings that the run needs (vt-bench-gen home).
// Run it on a display (xvfb-run -a).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/MainWindow.h"
#include "bench/window/Loop.h"
#include "bench/window/Scenarios.h"
#include "config/Installation.h"
#include "scan/ScanControl.h"

namespace {

benchwin::Options g_options;
bool g_measured = false;

int Usage() {
  std::fputs(
      "usage: vt-bench-window channel|scan|stop|status RESULTS [--scanner S] [--report FILE]\n"
      "       [--tree TREE] [--echo FILE] [--scratch DIR] [--rows N] [--calls N]\n",
      stderr);
  return 2;
}

bool Parse(int argc, char** argv, benchwin::Options& o) {
  if (argc < 3) return false;
  o.mode = argv[1];
  o.results = argv[2];
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--scanner")
      o.scanner = value;
    else if (key == "--report")
      o.report = value;
    else if (key == "--tree")
      o.tree = value;
    else if (key == "--echo")
      o.echo = value;
    else if (key == "--scratch")
      o.scratch = value;
    else if (key == "--rows")
      o.rows = std::atoi(value.c_str());
    else if (key == "--calls")
      o.calls = std::atoi(value.c_str());
    else
      return false;
  }
  if ((argc - 3) % 2 != 0) return false;
  if (o.mode == "channel")
    return !o.scanner.empty() && !o.report.empty() && !o.echo.empty() && !o.scratch.empty();
  if (o.mode == "scan") return !o.scanner.empty() && !o.tree.empty() && !o.scratch.empty();
  if (o.mode == "stop") return !o.scanner.empty() && !o.echo.empty();
  if (o.mode == "status") return !o.tree.empty();
  return false;
}

// The echo of the report lines goes to a file where a run watches it, and
// to /dev/null otherwise (as the scanner's own report does on the limit
// side).
bool RedirectStandardOutput(const std::string& file) {
  const int fd = open(file.empty() ? "/dev/null" : file.c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::fflush(stdout);
  const bool ok = dup2(fd, STDOUT_FILENO) == STDOUT_FILENO;
  close(fd);
  return ok;
}

gboolean RunScenario(gpointer) {
  bench::Results results;
  bool ok = false;
  if (g_options.mode == "channel")
    ok = benchwin::RunChannel(g_options, results);
  else if (g_options.mode == "scan")
    ok = benchwin::RunScan(g_options, results);
  else if (g_options.mode == "stop")
    ok = benchwin::RunStop(g_options, results);
  else if (g_options.mode == "status")
    ok = benchwin::RunStatus(g_options, results);
  g_measured = ok && results.Append(g_options.results);
  if (VantorScannerMainWindow) gtk_widget_destroy(VantorScannerMainWindow);
  return FALSE;
}

}  // namespace

namespace benchwin {

bool WaitForWindow() {
  if (!PumpUntil(
          [] { return VantorScannerMainWindow && gtk_widget_get_mapped(VantorScannerMainWindow); },
          30)) {
    std::fprintf(stderr, "vt-bench-window: the main window was never mapped\n");
    return false;
  }
  Settle(0.3);
  return true;
}

}  // namespace benchwin

int main(int argc, char** argv) {
  if (!Parse(argc, argv, g_options)) return Usage();
  // The stand-in keeps records only where a test asks for them.
  setenv("VT_STANDIN_LOG_DIR", "", 0);
  if (!RedirectStandardOutput(g_options.echo)) {
    std::fprintf(stderr, "vt-bench-window: cannot write %s\n", g_options.echo.c_str());
    return 1;
  }
  // The interface files and icons of the source tree, as the GUI tests
  // load them; everything else is the program's own start-up.
  Installation installation = InstalledPrograms();
  installation.gladeDir = std::string(VT_SOURCE_DATA_DIR) + "/glade";
  installation.iconDir = std::string(VT_SOURCE_DATA_DIR) + "/icons";
  if (!g_options.scanner.empty()) installation.scanner = g_options.scanner;
  SetInstallation(installation);
  g_idle_add(RunScenario, nullptr);
  char* args[] = {argv[0], nullptr};
  int count = 1;
  const int status = VtMain(count, args);
  if (status != 0) return status;
  return g_measured ? 0 : 1;
}

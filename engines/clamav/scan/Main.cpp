// The scanner on libclamav: vantor -fl|-cu -@+LISTFILE -ini=CONFFILE.
//
// Reads the configuration, loads and compiles the ClamAV databases that
// VirusBase names, then scans the targets in worker processes and writes
// the report the program reads. SIGUSR1 ends the run at once: the workers
// are killed, the objects they held are told as aborted, and the private
// temporary folder goes.
//
// Exit status: 1 when anything was found, else 2 for errors, a stop, a bad
// command line, a configuration or a database that cannot be read, or no
// database at all; 0 when everything scanned was clean.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Bases.h"
#include "core/CommandLine.h"
#include "core/ScanUnsigned.h"
#include "core/Settings.h"
#include "names/ReportNames.h"
#include "scan/Engine.h"
#include "scan/ObjectScan.h"
#include "scan/Output.h"
#include "scan/Pool.h"
#include "scan/TempDir.h"

// libclamav evaluates every logical signature of the bases on every layer
// it scans, and reads each number of a signature's expression with
// sscanf("%u") as it goes: 25,000 calls a file on a base of 5,000 such
// signatures, each setting up a stream of its own, a fifth of the scan.
// The program's own sscanf, which libclamav reaches in place of the C
// library's, reads that one format itself with the same result
// (core/ScanUnsigned.h) and hands every other to the C library. The names
// are given as the linker knows them: the C library's headers may name
// its functions otherwise for C++ (the ISO C99 forms), and libclamav
// calls the plain sscanf.
extern "C" int VtSscanf(const char* text, const char* format, ...) __asm__("sscanf");
extern "C" int VtLibraryVsscanf(const char* text, const char* format,
                                std::va_list args) __asm__("vsscanf");

extern "C" int VtSscanf(const char* text, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  int result;
  if (format[0] == '%' && format[1] == 'u' && format[2] == '\0') {
    result = vtclam::ScanUnsigned(text, va_arg(args, unsigned*));
  } else {
    result = VtLibraryVsscanf(text, format, args);
  }
  va_end(args);
  return result;
}

namespace {

constexpr int kClean = 0;
constexpr int kFound = 1;
constexpr int kErrors = 2;

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_loading = 1;
int g_stopPipe[2] = {-1, -1};

void OnStop(int) {
  // Nothing of ours needs undoing while the databases load: end at once.
  if (g_loading) _exit(kErrors);
  g_stop = 1;
  const char byte = 1;
  const ssize_t ignored = write(g_stopPipe[1], &byte, 1);
  (void)ignored;
}

bool InstallStop() {
  if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a wait for the workers must see the stop.
  sa.sa_flags = 0;
  signal(SIGPIPE, SIG_IGN);
  return sigaction(SIGUSR1, &sa, nullptr) == 0;
}

int Fail(const char* format, const std::string& a, const std::string& b = {}) {
  std::fprintf(stderr, format, a.c_str(), b.c_str());
  return kErrors;
}

}  // namespace

int main(int argc, char** argv) {
  vtclam::Invocation call;
  if (!vtclam::ParseInvocation(argc, argv, &call)) {
    std::fputs(vtclam::kUsageText, stderr);
    return kErrors;
  }
  if (!InstallStop())
    return Fail("vantor: cannot set up the stop signal: %s%s\n", std::strerror(errno));
  vtclam::Settings settings;
  if (!vtclam::LoadSettings(call.confFile, &settings))
    return Fail("vantor: cannot read the configuration file %s%s\n", call.confFile);
  std::vector<std::string> targets;
  if (!vtclam::ReadTargets(call.listFile, &targets))
    return Fail("vantor: cannot read the list of objects %s%s\n", call.listFile);

  std::string error;
  if (!vtclam::Engine::Initialise(&error)) return Fail("vantor: libclamav: %s%s\n", error);
  vtclam::Output out(STDOUT_FILENO);
  out.Append(std::string("Engine version: libclamav ") + cl_retver() + "\n");
  out.Append("Shell version: " VT_ENGINE_VERSION " ClamAV engine\n");
  out.Flush();

  const std::vector<std::string> bases = vtclam::ResolveBases(settings.virusBases);
  if (bases.empty()) {
    // With no signature every file would pass as clean.
    return Fail("vantor: no ClamAV database found where VirusBase points%s%s\n", "");
  }
  vtclam::Engine engine;
  std::string badFile;
  if (!engine.Load(settings, bases, &badFile, &error)) {
    if (badFile.empty()) return Fail("vantor: cannot compile the databases: %s%s\n", error);
    std::string line;
    vtreport::AppendVerdictLine(line, 0, badFile, settings.recode, "cannot open file with error: ",
                                "not a database that can be loaded: " + error);
    out.Append(line);
    out.Flush();
    return Fail("vantor: cannot load the virus database %s: %s\n", badFile, error);
  }
  vtclam::ObjectScanner::InstallCallbacks(engine.Get());
  vtclam::TempDir temp;
  if (!temp.Make(settings.tempPath) || !engine.SetTempDir(temp.Path()))
    return Fail("vantor: cannot make a private temporary folder%s%s\n", "");
  out.Append("Total virus records: " + std::to_string(engine.Signatures()) + "\n");
  out.Flush();
  g_loading = 0;

  const long long start = vtclam::MonotonicMs();
  const vtclam::RunOutcome run = vtclam::RunScan(engine, settings, call.cureRun, std::move(targets),
                                                 out, &g_stop, g_stopPipe[0]);
  temp.Remove();
  const vtclam::Counts& c = run.counts;
  const long long ms = vtclam::MonotonicMs() - start;
  std::string summary =
      "Objects scanned: " + std::to_string(c.objects) +
      "\nDetections: " + std::to_string(c.detected) + "\nDeleted: " + std::to_string(c.deleted) +
      "\nErrors: " + std::to_string(c.errors) + "\nScan time: " + std::to_string(ms / 1000) + "." +
      std::to_string(ms % 1000 / 100) + " s\n";
  if (run.stopped) summary += "Scan stopped on request\n";
  out.Append(summary);
  out.Flush();
  if (c.detected > 0) return kFound;
  return c.errors > 0 || run.stopped || out.Failed() ? kErrors : kClean;
}

// The stand-in scanner: the installation's "vantor" as the program runs it.
// See standin/README.md for the report it writes and the environment
// variables that the tests use.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/Env.h"
#include "common/Record.h"
#include "engine/Phrases.h"
#include "engine/Signatures.h"
#include "names/ReportNames.h"
#include "scanner/Bases.h"
#include "scanner/CommandLine.h"
#include "scanner/Replay.h"
#include "scanner/ReportWriter.h"
#include "scanner/ScanOptions.h"
#include "scanner/Scanner.h"

#ifndef VT_STANDIN_VERSION
#define VT_STANDIN_VERSION "0"
#endif

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStop(int) {
  g_stop = 1;
}

enum ExitStatus { kClean = 0, kDetections = 1, kErrors = 2 };

void InstallSignals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  if (standin::EnvFlag("VT_SCANNER_IGNORE_USR1")) {
    sa.sa_handler = SIG_IGN;
  } else {
    // No SA_RESTART: a read or a sleep in progress returns at once.
    sa.sa_handler = OnStop;
  }
  sigaction(SIGUSR1, &sa, nullptr);
  // A parent may have blocked it; the Stop button must reach us anyway.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  // A reader that went away shows as a failed write, which ends the scan.
  signal(SIGPIPE, SIG_IGN);
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return static_cast<bool>(out);
}

void Record(int argc, char** argv, const standin::CommandLine* line) {
  standin::Fields fields = standin::StartFields("scanner", argc, argv);
  const std::string dir = standin::LogDir();
  if (dir.empty()) return;
  if (line != nullptr) {
    const std::string stem = dir + "/scanner." + fields[1].second + "." + std::to_string(getpid());
    if (CopyFile(line->listFile, stem + ".list")) fields.emplace_back("list_copy", stem + ".list");
    if (CopyFile(line->configFile, stem + ".ini")) fields.emplace_back("ini_copy", stem + ".ini");
  }
  standin::AppendRecord("scanner", fields);
}

bool ReadTargets(const std::string& file, std::vector<std::string>* targets) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) targets->push_back(line);
  }
  return !in.bad();
}

std::string FirstTarget(const std::string& listFile) {
  std::vector<std::string> targets;
  if (ReadTargets(listFile, &targets) && !targets.empty()) return targets.front();
  return "/tmp";
}

void InfoLines(standin::ReportWriter& report, const std::string& engine, std::size_t records) {
  report.Line(std::string(standin::kEngineVersion) + " " + engine);
  report.Line(std::string(standin::kShellVersion) + " " + VT_STANDIN_VERSION + " stand-in");
  report.Line(std::string(standin::kTotalRecords) + " " + std::to_string(records));
}

// A helper process of the scanner that outlives it: it keeps the report's
// write end open for `ms` milliseconds after the scanner itself is gone.
// Its record (scanner-child.log) names it, so that a test can end it.
void LeaveChild(long ms) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    standin::SleepMs(ms, nullptr);
    _exit(0);
  }
  if (pid < 0) return;
  // Written before the report starts, so the record is there to read as
  // soon as the report is.
  standin::AppendRecord("scanner-child", {{"program", "scanner-child"},
                                          {"pid", std::to_string(pid)},
                                          {"ppid", std::to_string(getpid())}});
}

// Ends the scanner as an invalid memory access would, after what it wrote
// so far has reached the pipe; no core file is left behind.
[[noreturn]] void Crash(standin::ReportWriter& report) {
  report.Flush();
  struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
  // The default action, not a handler a sanitizer may have installed.
  signal(SIGSEGV, SIG_DFL);
  raise(SIGSEGV);
  _exit(139);
}

}  // namespace

int main(int argc, char** argv) {
  standin::CommandLine line;
  const bool valid = standin::ParseCommandLine(argc, argv, &line);
  Record(argc, argv, valid ? &line : nullptr);
  if (!valid) {
    std::fputs(standin::kUsage, stderr);
    return kErrors;
  }
  InstallSignals();
  const long leaveChild = standin::EnvLong("VT_SCANNER_LEAVE_CHILD", 0);
  if (leaveChild > 0) LeaveChild(leaveChild);
  standin::ReportWriter report(stdout, standin::EnvLong("VT_SCANNER_DELAY_MS", 0), &g_stop);

  if (const char* replay = std::getenv("VT_SCANNER_REPLAY")) {
    if (!standin::ReplayReport(replay, report, &g_stop)) {
      std::fprintf(stderr, "vantor: cannot read the report to replay: %s\n", replay);
      return kErrors;
    }
    if (standin::EnvFlag("VT_SCANNER_CRASH")) Crash(report);
    report.Flush();
    return report.Failed() ? kErrors : kClean;
  }

  standin::ScanOptions options;
  if (!standin::LoadScanOptions(line.configFile, &options)) {
    std::fprintf(stderr, "vantor: cannot read the configuration file %s\n",
                 line.configFile.c_str());
    return kErrors;
  }
  report.SetRecodeChar(vtreport::RecodeCharOf(options.conf->GetValueS("RecodeChar")));
  const std::string engine = standin::EngineVersion(options.enginePath);

  const long flood = standin::EnvLong("VT_SCANNER_FLOOD", 0);
  if (flood > 0) {
    InfoLines(report, engine, 0);
    standin::FloodReport(flood, FirstTarget(line.listFile), report, &g_stop);
    report.Flush();
    return report.Failed() ? kErrors : kClean;
  }

  std::vector<standin::Signature> signatures;
  for (const std::string& file : standin::BaseFiles(options.virusBases)) {
    std::vector<std::string> warnings;
    if (!standin::LoadBaseFile(file, &signatures, &warnings)) {
      std::fprintf(stderr, "vantor: cannot read the virus base %s\n", file.c_str());
    }
    for (const std::string& w : warnings) std::fprintf(stderr, "vantor: %s\n", w.c_str());
  }
  InfoLines(report, engine, signatures.size());
  if (signatures.empty()) {
    // Scanning without a single signature would pass every file as clean.
    report.Line(
        "Error: no virus base could be loaded from the VirusBase masks; nothing was scanned");
    std::fputs("vantor: no virus base could be loaded from the VirusBase masks\n", stderr);
    return kErrors;
  }
  std::vector<std::string> targets;
  if (!ReadTargets(line.listFile, &targets)) {
    report.Line("Error: the list of objects to scan cannot be read");
    std::fprintf(stderr, "vantor: cannot read the list file %s\n", line.listFile.c_str());
    return kErrors;
  }

  const long long started = standin::MonotonicMs();
  standin::Scanner scanner(options, signatures, report, line.cure, &g_stop);
  for (const std::string& target : targets) {
    if (scanner.Stopped()) break;
    scanner.ScanTarget(target);
  }
  const standin::ScanStats& stats = scanner.Stats();
  if (g_stop) report.Line("Scan stopped on request");
  report.Line("Objects scanned: " + std::to_string(stats.objects));
  report.Line("Detections: " + std::to_string(stats.detected));
  report.Line("Cured: " + std::to_string(stats.cured));
  report.Line("Deleted: " + std::to_string(stats.deleted));
  report.Line("Errors: " + std::to_string(stats.errors));
  char elapsed[64];
  std::snprintf(elapsed, sizeof elapsed, "Scan time: %.3f s",
                static_cast<double>(standin::MonotonicMs() - started) / 1000.0);
  report.Line(elapsed);
  report.Flush();

  if (stats.detected > 0) return kDetections;
  if (stats.errors > 0 || scanner.Stopped() || report.Failed()) return kErrors;
  return kClean;
}

// The engine's figures, each beside its limit measured in the same run:
//
//   vt-bench-engine rate RESULTS ENGINE CONF LIST BASEDIR TREE [CPUS]
//       files per second of the engine and of `clamscan -r` with the same
//       databases, both from start to end (CPUS: a taskset list)
//   vt-bench-engine ours RESULTS ENGINE CONF LIST BASEDIR TREE [CPUS]
//       the engine's side of rate alone (where clamscan is too slow to
//       repeat)
//   vt-bench-engine clamd RESULTS ENGINE CONF LIST BASEDIR TREE WORK
//       the engine's scan (from its "Total virus records" line to its end)
//       against `clamdscan --multiscan --fdpass` to a clamd that has loaded
//       the same databases, with its cache off
//   vt-bench-engine first RESULTS ENGINE CONF LIST BASEDIR EMPTYFILE
//       start to the first object line, against clamscan's whole run over
//       one empty file (its database load)
//   vt-bench-engine memory RESULTS ENGINE CONF LIST
//       the largest sum of the PSS of the engine's processes during its
//       scan, against the resident size of the one process that holds the
//       loaded engine as the scan starts (the load's own passing peak is
//       no part of either)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/Bench.h"

namespace {

constexpr double kFiles = 20300;  // 20,000 files and 300 zips

// The programs are started without a search of PATH.
std::string Which(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/usr/sbin/", "/bin/", "/sbin/", "/usr/local/bin/"}) {
    const std::string path = dir + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return name;
}

std::vector<std::string> Engine(const std::string& engine, const std::string& conf,
                                const std::string& list) {
  return {engine, "-fl", "-@+" + list, "-ini=" + conf};
}

std::vector<std::string> On(const std::string& cpus, std::vector<std::string> argv) {
  if (cpus.empty()) return argv;
  argv.insert(argv.begin(), {Which("taskset"), "-c", cpus});
  return argv;
}

// Runs `argv` with its standard output on a pipe; returns the seconds from
// the spawn to the first line for which `take` holds, and to the end.
// `tick(pid, seen)` is called at least every 20 ms while it runs (`seen`:
// that line has come).
template <typename Take, typename Tick>
bool Follow(const std::vector<std::string>& argv, Take take, Tick tick, double* atLine,
            double* atEnd) {
  int p[2];
  if (pipe(p) != 0) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const double start = bench::Now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    close(p[1]);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(p[1]);
  *atLine = -1;
  std::string pending;
  char buffer[65536];
  for (;;) {
    pollfd fd{p[0], POLLIN, 0};
    if (poll(&fd, 1, 20) > 0) {
      const ssize_t n = read(p[0], buffer, sizeof buffer);
      if (n <= 0) break;
      if (*atLine < 0) {
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
          if (*atLine < 0 && take(pending.substr(0, nl))) *atLine = bench::Now() - start;
          pending.erase(0, nl + 1);
        }
      }
    }
    tick(pid, *atLine >= 0);
  }
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  *atEnd = bench::Now() - start;
  return *atLine >= 0;
}

template <typename Take>
bool Follow(const std::vector<std::string>& argv, Take take, double* atLine, double* atEnd) {
  return Follow(
      argv, take, [](pid_t, bool) {}, atLine, atEnd);
}

bool IsLoadedLine(const std::string& line) {
  return line.rfind("Total virus records:", 0) == 0;
}

bool IsInfoLine(const std::string& line) {
  for (const char* info : {"Engine version:", "Shell version:", "Total virus records:"}) {
    if (line.rfind(info, 0) == 0) return true;
  }
  return false;
}

long SmapsKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == std::string(field) + ":" && in >> value) return value;
    in.ignore(1 << 20, '\n');
  }
  return -1;
}

std::vector<pid_t> Children(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> out;
  for (pid_t c; in >> c;) out.push_back(c);
  return out;
}

// Our side of a rate: the engine from start to end (CPUS in a[7]).
double Ours(const std::vector<std::string>& a) {
  const std::string cpus = a.size() > 7 ? a[7] : "";
  int status = 0;
  // The run ends with status 1: the tree holds findings.
  const double ours = bench::RunTimed(On(cpus, Engine(a[2], a[3], a[4])), "/dev/null", {}, &status);
  return status == 1 ? ours : -1;
}

int Rate(const std::vector<std::string>& a, bench::Results& r, bool theirsToo) {
  const double ours = Ours(a);
  if (ours < 0) return 1;
  r.Set("ours_files_per_s", kFiles / ours);
  r.Set("ours_s", ours);
  if (!theirsToo) return 0;
  const std::string cpus = a.size() > 7 ? a[7] : "";
  int status = 0;
  const double theirs = bench::RunTimed(
      On(cpus, {Which("clamscan"), "-r", "--no-summary", "--infected", "-d", a[5], a[6]}),
      "/dev/null", {}, &status);
  if (theirs < 0 || status != 1) return 1;
  r.Set("clamscan_files_per_s", kFiles / theirs);
  r.Set("clamscan_s", theirs);
  r.Set("ratio", theirs / ours);
  return 0;
}

bool Ping(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            write(fd, "zPING", 6) == 6;
  char reply[16] = {};
  ok = ok && read(fd, reply, sizeof reply) > 0 && std::strncmp(reply, "PONG", 4) == 0;
  close(fd);
  return ok;
}

int Clamd(const std::vector<std::string>& a, bench::Results& r) {
  const std::string work = a[7];
  const std::string sock = work + "/clamd.sock";
  const std::string conf = work + "/clamd.conf";
  // clamd's defaults, but its cache: repeated runs would measure it.
  bench::WriteText(conf, "LocalSocket " + sock + "\nDatabaseDirectory " + a[5] +
                             "\nDisableCache yes\nForeground yes\nTemporaryDirectory /dev/shm\n"
                             "LogFile " +
                             work + "/clamd.log\n");
  const bench::Spawned clamd = bench::Spawn({Which("clamd"), "-c", conf}, "/dev/null");
  if (clamd.pid < 0) return 1;
  bool up = false;
  for (int i = 0; i < 1200 && !up; ++i) {
    up = Ping(sock);
    if (!up) usleep(50000);
  }
  int rc = 1;
  if (up) {
    int status = 0;
    const double theirs = bench::RunTimed({Which("clamdscan"), "-c", conf, "--multiscan",
                                           "--fdpass", "--no-summary", "--infected", a[6]},
                                          "/dev/null", {}, &status);
    double loaded = 0, end = 0;
    const bool seen = Follow(Engine(a[2], a[3], a[4]), IsLoadedLine, &loaded, &end);
    if (theirs > 0 && status == 1 && seen) {
      const double ours = end - loaded;
      r.Set("ours_scan_files_per_s", kFiles / ours);
      r.Set("clamdscan_files_per_s", kFiles / theirs);
      r.Set("ours_scan_s", ours);
      r.Set("clamdscan_s", theirs);
      r.Set("ratio", theirs / ours);
      rc = 0;
    }
  }
  kill(clamd.pid, SIGTERM);
  bench::Wait(clamd.pid);
  return rc;
}

int First(const std::vector<std::string>& a, bench::Results& r) {
  double first = 0, end = 0;
  if (!Follow(
          Engine(a[2], a[3], a[4]), [](const std::string& l) { return !IsInfoLine(l); }, &first,
          &end))
    return 1;
  int status = 0;
  const double load = bench::RunTimed({Which("clamscan"), "--no-summary", "-d", a[5], a[6]},
                                      "/dev/null", {}, &status);
  if (load < 0 || status != 0) return 1;
  r.Set("ours_first_line_s", first);
  r.Set("clamscan_load_s", load);
  r.Set("ratio", first / load);
  return 0;
}

int Memory(const std::vector<std::string>& a, bench::Results& r) {
  // One process that holds the loaded engine: the run's own, as its scan
  // starts; then the sum over it and its workers while they scan.
  long one = -1, bestSum = 0;
  double loaded = 0, end = 0;
  const bool seen = Follow(
      Engine(a[2], a[3], a[4]), IsLoadedLine,
      [&](pid_t pid, bool scanning) {
        if (!scanning) return;
        if (one < 0) one = SmapsKb(pid, "Rss");
        long sum = SmapsKb(pid, "Pss");
        for (pid_t c : Children(pid)) {
          const long k = SmapsKb(c, "Pss");
          if (k > 0) sum += k;
        }
        bestSum = std::max(bestSum, sum);
      },
      &loaded, &end);
  if (!seen || one <= 0) return 1;
  r.Set("sum_pss_mb", bestSum / 1024.0);
  r.Set("one_process_rss_mb", one / 1024.0);
  r.Set("ratio", static_cast<double>(bestSum) / one);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv, argv + argc);
  if (argc < 5) {
    std::fprintf(stderr, "usage: vt-bench-engine rate|ours|clamd|first|memory RESULTS ...\n");
    return 2;
  }
  // From here a[2] is the first argument after RESULTS.
  const std::string results = a[2];
  a.erase(a.begin() + 2);
  argc -= 1;
  bench::Results r;
  int rc = 2;
  if ((a[1] == "rate" || a[1] == "ours") && argc >= 7) rc = Rate(a, r, a[1] == "rate");
  if (a[1] == "clamd" && argc >= 8) rc = Clamd(a, r);
  if (a[1] == "first" && argc >= 7) rc = First(a, r);
  if (a[1] == "memory") rc = Memory(a, r);
  if (rc == 0 && !r.Append(results)) rc = 1;
  return rc;
}

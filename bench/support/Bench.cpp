/*
 * Times child processes, reads the process's own usage figures and stores measurements as text.
 * RunTimed joins Spawn and Wait: the clock is read just before the spawn and again once the wait
 * returns, and the difference is the result. Results collects formatted pairs in memory until
 * Append writes them out, and ReadKeyValues parses the same format back. Failures are reported
 * through return values such as -1, false or an empty result, not through exceptions.
 */
#include "bench/support/Bench.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace bench {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

ChildUsage ChildrenSoFar() {
  ChildUsage out;
  rusage usage;
  // On failure the caller gets the zeros of a fresh ChildUsage, which look the same as no usage.
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return out;
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  out.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  out.waits = usage.ru_nvcsw;
  out.preempted = usage.ru_nivcsw;
  return out;
}

namespace {

// Our environment with `extra` added; an entry of the same name is replaced,
// and a bare name (no "=") removes the variable.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> merged;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Without a "=", find returns npos and substr yields the whole entry, so a bare name matches
    // its variable as well. The loop further down then leaves bare names out, which is what
    // removes them.
    for (const std::string& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) merged.push_back(entry);
  }
  for (const std::string& x : extra) {
    if (x.find('=') != std::string::npos) merged.push_back(x);
  }
  return merged;
}

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until the spawn is done. The closing null marks the end of the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

Spawned Spawn(const std::vector<std::string>& argv, const std::string& stdoutFile,
              const std::vector<std::string>& env) {
  Spawned child;
  // posix_spawn wants pointers to writable char, hence local copies of the const arguments.
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = MergedEnvironment(env);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The open happens in the child, so our own standard output is not redirected.
  if (!stdoutFile.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  child.started = Now();
  pid_t pid = -1;
  // posix_spawn does not search PATH, so args[0] must be a path, and argv must not be empty. The
  // error comes back as the return value, which is why strerror gets rc and not errno.
  const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "bench: cannot start %s: %s\n", args[0].c_str(), std::strerror(rc));
    return child;
  }
  child.pid = pid;
  return child;
}

int Wait(pid_t pid, double* ended) {
  int status = 0;
  pid_t got;
  // A signal handled by this process can interrupt waitpid; only that case is retried.
  while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (ended) *ended = Now();
  if (got != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGTERM (15) gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

double RunTimed(const std::vector<std::string>& argv, const std::string& stdoutFile,
                const std::vector<std::string>& env, int* status) {
  const Spawned child = Spawn(argv, stdoutFile, env);
  // `status` is left untouched when the child could not be started.
  if (child.pid < 0) return -1;
  double ended = 0;
  const int rc = Wait(child.pid, &ended);
  if (status) *status = rc;
  return ended - child.started;
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(in, line);) {
    // The colon in the prefix keeps a field from matching a longer name that begins the same way.
    // strtol skips the padding and stops at the unit: "VmHWM:   1234 kB" gives 1234.
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

bool ResetPeakRss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5\n";
  // The write may fail only when the buffer is flushed, so the stream's state is tested after
  // that.
  out.flush();
  return static_cast<bool>(out);
}

void Results::Set(const std::string& key, double value) {
  char text[64];
  // Whole numbers below 1e15 keep all their digits: 1234567890 stays as it is, where "%.9g" would
  // give 1.23456789e+09.
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%.9g", value);
  lines_.emplace_back(key, text);
}

void Results::Note(const std::string& key, const std::string& text) {
  lines_.emplace_back(key, text);
}

bool Results::Append(const std::string& file) const {
  std::ofstream out(file, std::ios::app);
  for (const auto& [key, value] : lines_) out << key << ' ' << value << '\n';
  out.flush();
  return static_cast<bool>(out);
}

std::map<std::string, std::string> ReadKeyValues(const std::string& file) {
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Only the first blank separates, so a text stored with Note may hold blanks itself.
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    values[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return values;
}

std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

long CountLines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char buffer[1 << 16];
  long lines = 0;
  // The last, shorter piece makes read fail but still leaves gcount above 0, so it is counted
  // before the loop ends.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i < n; ++i) lines += buffer[i] == '\n';
  }
  return lines;
}

bool WriteText(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

bool MakeDirs(const std::string& dir) {
  // The search starts at 1 to skip a leading "/". For "/a/b" the parts are "/a" and then, with
  // slash at npos, the whole "/a/b".
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also what mkdir reports when a plain file has the name, so the type is checked at
  // the end.
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string SelfPath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  // readlink writes no terminating null; the length has to come from n.
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace bench

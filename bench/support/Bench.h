// What every benchmark program shares: a monotonic clock, child processes
// timed from spawn to exit, the process's memory figures, and the file of
// "key value" lines in which one run hands its measurements to bench/run.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Monotonic seconds.
double Now();

// A child process started with posix_spawn. Standard output goes to
// `stdoutFile` ("" keeps ours); `env` entries ("NAME=value") are added to
// (or replace in) our environment, and a bare "NAME" removes one.
struct Spawned {
  pid_t pid = -1;
  double started = 0;  // Now() just before the spawn
};
Spawned Spawn(const std::vector<std::string>& argv, const std::string& stdoutFile,
              const std::vector<std::string>& env = {});

// Waits for the child; returns its exit status (the signal number + 128
// when it was killed), or -1 when it could not be waited for. `ended`
// receives Now() right after the wait returned.
int Wait(pid_t pid, double* ended = nullptr);

// Spawns, waits, and returns the seconds from just before the spawn to
// just after the end; -1 when it could not be started. `status` receives
// the exit status.
double RunTimed(const std::vector<std::string>& argv, const std::string& stdoutFile,
                const std::vector<std::string>& env = {}, int* status = nullptr);

// The processor time of this process so far, all its threads, user and
// system, in seconds.
double CpuSeconds();
// What this process's children that have ended and been waited for used
// so far: processor time in seconds, and how often they gave up the
// processor to wait (for a full pipe, say) or had it taken away (for
// another process).
struct ChildUsage {
  double cpu = 0;
  long waits = 0;
  long preempted = 0;
};
ChildUsage ChildrenSoFar();

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); -1 when
// it cannot be read.
long StatusKb(const char* field);

// Makes VmHWM start again from the current resident size, so that the
// peak of the next stretch of work can be read. False when the kernel
// does not allow it.
bool ResetPeakRss();

// The measurements of one run, written as "key value" lines appended to a
// file (bench/run collects several runs and takes medians).
class Results {
 public:
  void Set(const std::string& key, double value);
  void Note(const std::string& key, const std::string& text);
  // Appends all lines to `file`; false when it cannot be written.
  bool Append(const std::string& file) const;

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
};

// Reads a file of "key value" lines (later keys win).
std::map<std::string, std::string> ReadKeyValues(const std::string& file);

// The whole file, or "" when it cannot be read.
std::string ReadText(const std::string& file);
bool WriteText(const std::string& file, const std::string& text);

// The line feeds in the file (0 when it cannot be read), read in large
// pieces: the files counted hold a million lines.
long CountLines(const std::string& file);

// Creates the folder and the folders above it; true when it exists.
bool MakeDirs(const std::string& dir);

// The path of the running program (for re-running it as a child).
std::string SelfPath();

}  // namespace bench

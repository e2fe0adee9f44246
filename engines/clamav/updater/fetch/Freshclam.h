// One freshclam run as a child process: in the updater's process group
// (a stop of the group reaches it at once), its output read line by line,
// and ended with the updater.
#pragma once

#include <string>
#include <vector>

namespace vtupdate {

struct FreshclamRun {
  std::string startError;          // why it could not be run; "" when it ran
  int status = 0;                  // its exit status, -signal when a signal ended it
  bool stopped = false;            // the run was stopped meanwhile
  std::vector<std::string> lines;  // what it printed, its last kKeptLines lines
};

inline constexpr std::size_t kKeptLines = 400;

// Runs `program` with `args` and waits for its end; every line it prints
// is also written to standard output. On a stop (see fetch/Stop.h) it gets
// SIGTERM, and SIGKILL if it has not ended a second later.
FreshclamRun RunFreshclam(const std::string& program, const std::vector<std::string>& args);

}  // namespace vtupdate

// The updater as a process group of its own: started without a shell, so
// that stopping it can reach every process it started.
#pragma once

#include <sys/types.h>

#include <string>

#include "updater/UpdateResult.h"

namespace updater {

// Starts `program` with no arguments as the leader of a new process group
// (whose id is the returned pid), with the program's standard streams and
// no other open descriptor. Returns -1 when no process could be made, with
// *error saying why. A program that cannot be executed gets a line on
// standard error, ends at once with status 127, and *error says why it
// could not be run; *error stays empty once the program runs.
pid_t StartInOwnGroup(const std::string& program, std::string* error);

// Blocks until the group leader `pid` has ended, without reaping it, so
// that the group id stays reserved until ReapLeader(). Safe on any thread.
// Returns how it ended.
ProcessEnd WaitForLeaderEnd(pid_t pid);

// Reaps the ended leader `pid`.
void ReapLeader(pid_t pid);

// Sends `signal` to every process of the group `pgid`.
void SignalGroup(pid_t pgid, int signal);

}  // namespace updater

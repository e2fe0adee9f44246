// The updater as a process group of its own: started without a shell, so
// that stopping it can reach every process it started.
#pragma once

#include <sys/types.h>

#include <string>

namespace updater {

// Starts `program` with no arguments as the leader of a new process group
// (whose id is the returned pid), with the program's standard streams and
// no other open descriptor. Returns -1 when no process could be made; a
// program that cannot be executed ends at once with status 127, after a
// line on standard error.
pid_t StartInOwnGroup(const std::string& program);

// Blocks until the group leader `pid` has ended, without reaping it, so
// that the group id stays reserved until ReapLeader(). Safe on any thread.
void WaitForLeaderEnd(pid_t pid);

// Reaps the ended leader `pid`.
void ReapLeader(pid_t pid);

// Sends `signal` to every process of the group `pgid`.
void SignalGroup(pid_t pgid, int signal);

}  // namespace updater

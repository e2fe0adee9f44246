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
// *error saying why. Otherwise *startReport is a descriptor for
// StartError(), which tells whether the program could be run: a child that
// cannot execute it writes a line on standard error and ends at once with
// status 127.
pid_t StartInOwnGroup(const std::string& program, int* startReport, std::string* error);

// Waits until the child of StartInOwnGroup() runs the program or has
// failed to, and closes `startReport`. Returns why the program could not
// be run, or "" when it runs. It may wait (a slow exec, or another child
// of this program that holds the descriptor until its own exec), so it
// belongs on the run's thread, not on the main loop.
std::string StartError(int startReport);

// Blocks until the group leader `pid` has ended, without reaping it, so
// that the group id stays reserved until ReapLeader(). Safe on any thread.
// Returns how it ended.
ProcessEnd WaitForLeaderEnd(pid_t pid);

// Reaps the ended leader `pid`.
void ReapLeader(pid_t pid);

// Sends `signal` to every process of the group `pgid`.
void SignalGroup(pid_t pgid, int signal);

}  // namespace updater

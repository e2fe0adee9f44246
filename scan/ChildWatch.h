// Notices the end of the scanner child on the main loop. The SIGCHLD
// reaction only writes a byte into a pipe that the main loop watches; the
// main loop then looks at the recorded scanner alone, so the children that
// system() starts (updater, browser) are left for system() to reap.
#pragma once

#include <sys/types.h>

// Creates the pipe and its watch once; later calls do nothing. False (with
// errno set) when the pipe cannot be made: a scanner started then would
// never be noticed ending.
bool ChildWatchInstall();

// Makes the main loop look at the scanner once more, as a SIGCHLD would.
void ChildWatchPoke();

// True when `pid` has ended; the child is left unreaped.
bool ChildHasEnded(pid_t pid);

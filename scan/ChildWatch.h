// Notices the end of the scanner child on the main loop. The SIGCHLD
// reaction only writes a byte into a pipe that the main loop watches; the
// main loop then looks at the recorded scanner alone, so the children that
// system() starts (updater, browser) are left for system() to reap.
#pragma once

#include <glib.h>
#include <sys/types.h>

class ScanRun;

class ChildWatch {
 public:
  explicit ChildWatch(ScanRun& run) : run_(run) {}
  ChildWatch(const ChildWatch&) = delete;
  ChildWatch& operator=(const ChildWatch&) = delete;

  // Creates the pipe and its watch once; later calls do nothing. False (with errno set) when the
  // pipe cannot be made: a scanner started then would never be noticed ending.
  bool Install();
  // Makes the main loop look at the scanner once more, as a SIGCHLD would.
  void Poke();

 private:
  static gboolean OnChildEnded(GIOChannel* channel, GIOCondition condition, gpointer self);

  ScanRun& run_;
  int read_ = -1;
};

// True when `pid` has ended; the child is left unreaped.
bool ChildHasEnded(pid_t pid);

extern "C" {
// The SIGCHLD reaction: only tells the main loop that a child ended.
void handler_sigchild(int signal);
}

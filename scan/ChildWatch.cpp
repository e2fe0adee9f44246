#include "scan/ChildWatch.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scan/ScanControl.h"

namespace {

int WakeRead = -1;
int WakeWrite = -1;

gboolean OnChildEnded(GIOChannel*, GIOCondition, gpointer) {
  char bytes[64];
  while (read(WakeRead, bytes, sizeof bytes) > 0) {
  }
  if (ScannerPid != 0 && ChildHasEnded(ScannerPid)) ScanRunEnded();
  return TRUE;
}

}  // namespace

bool ChildWatchInstall() {
  if (WakeRead >= 0) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  WakeRead = fds[0];
  WakeWrite = fds[1];
  GIOChannel* channel = g_io_channel_unix_new(WakeRead);
  g_io_add_watch(channel, G_IO_IN, OnChildEnded, nullptr);
  g_io_channel_unref(channel);
  return true;
}

void ChildWatchPoke() {
  if (WakeWrite < 0) return;
  const char byte = 'c';
  if (write(WakeWrite, &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

bool ChildHasEnded(pid_t pid) {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return errno == ECHILD;  // nothing left to wait for
  }
  return info.si_pid == pid;
}

extern "C" void handler_sigchild(int) {
  const int saved = errno;
  ChildWatchPoke();
  errno = saved;
}

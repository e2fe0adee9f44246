#include "scan/ChildWatch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "scan/ScanControl.h"
#include "scan/ScanRun.h"

namespace {

// The write end of the wake pipe. A signal handler can reach nothing but
// a plain value like this one; the watch that owns the pipe sets it once.
std::atomic<int> WakeWrite{-1};

void Wake() {
  const int fd = WakeWrite.load(std::memory_order_relaxed);
  if (fd < 0) return;
  const char byte = 'c';
  if (write(fd, &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

}  // namespace

bool ChildWatch::Install() {
  if (read_ >= 0) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  read_ = fds[0];
  WakeWrite.store(fds[1]);
  GIOChannel* channel = g_io_channel_unix_new(read_);
  g_io_add_watch(channel, G_IO_IN, OnChildEnded, this);
  g_io_channel_unref(channel);
  return true;
}

void ChildWatch::Poke() {
  Wake();
}

gboolean ChildWatch::OnChildEnded(GIOChannel*, GIOCondition, gpointer self) {
  auto* watch = static_cast<ChildWatch*>(self);
  char bytes[64];
  while (read(watch->read_, bytes, sizeof bytes) > 0) {
  }
  if (ScannerPid != 0 && ChildHasEnded(ScannerPid)) watch->run_.Ended();
  return TRUE;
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
  Wake();
  errno = saved;
}

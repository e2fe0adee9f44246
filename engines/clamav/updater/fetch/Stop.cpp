#include "fetch/Stop.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace vtupdate {
namespace {

volatile std::sig_atomic_t g_stop = 0;
int g_pipe[2] = {-1, -1};

void OnStop(int) {
  const int saved = errno;
  g_stop = 1;
  const char byte = 1;
  const ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

bool InstallStop() {
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    if (sigaction(sig, &sa, nullptr) != 0) return false;
  }
  // A write to a reader that went away is an error to report, not the end.
  signal(SIGPIPE, SIG_IGN);
  // The window that started us may go without stopping us first.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) OnStop(SIGTERM);
  return true;
}

bool StopRequested() {
  return g_stop != 0;
}

int StopDescriptor() {
  return g_pipe[0];
}

}  // namespace vtupdate

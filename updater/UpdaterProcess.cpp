#include "updater/UpdaterProcess.h"

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace updater {

namespace {

// Closes every descriptor from 3 on. Runs in the child between fork and
// exec, so it keeps to system calls.
void CloseInheritedDescriptors(int highest) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
#endif
  for (int fd = 3; fd <= highest; ++fd) close(fd);
}

}  // namespace

pid_t StartInOwnGroup(const std::string& program) {
  // Everything the child needs is made before fork: after it, in a
  // program with threads, only async-signal-safe calls are allowed.
  std::vector<char> path(program.begin(), program.end());
  path.push_back('\0');
  const std::string failure = "VantorGUI_Unix: cannot start the updater " + program + "\n";
  long openMax = sysconf(_SC_OPEN_MAX);
  const int highest = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) - 1 : 65535;

  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    CloseInheritedDescriptors(highest);
    char* argv[] = {path.data(), nullptr};
    execv(argv[0], argv);
    ssize_t ignored = write(STDERR_FILENO, failure.data(), failure.size());
    (void)ignored;
    _exit(127);
  }
  // Both sides set the group, so it exists whichever of them runs first;
  // once the child has called exec this fails harmlessly.
  if (pid > 0) setpgid(pid, pid);
  return pid;
}

void WaitForLeaderEnd(pid_t pid) {
  siginfo_t info;
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

void ReapLeader(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void SignalGroup(pid_t pgid, int signal) {
  if (pgid > 0) kill(-pgid, signal);
}

}  // namespace updater

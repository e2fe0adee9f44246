#include "updater/UpdaterProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace updater {

namespace {

// Closes every descriptor from 3 on but `keep`. Runs in the child between
// fork and exec, so it keeps to system calls.
void CloseInheritedDescriptors(int highest, int keep) {
#ifdef SYS_close_range
  if (keep > 3 && syscall(SYS_close_range, 3U, static_cast<unsigned>(keep - 1), 0U) == 0 &&
      syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0U, 0U) == 0) {
    return;
  }
#endif
  for (int fd = 3; fd <= highest; ++fd) {
    if (fd != keep) close(fd);
  }
}

int ReadExecError(int fd) {
  int code = 0;
  std::size_t got = 0;
  while (got < sizeof code) {
    const ssize_t n = read(fd, reinterpret_cast<char*>(&code) + got, sizeof code - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == sizeof code ? code : 0;
}

}  // namespace

pid_t StartInOwnGroup(const std::string& program, int* startReport, std::string* error) {
  error->clear();
  *startReport = -1;
  // Everything the child needs is made before fork: after it, in a
  // program with threads, only async-signal-safe calls are allowed.
  std::vector<char> path(program.begin(), program.end());
  path.push_back('\0');
  const std::string failure = "VantorGUI_Unix: cannot start the updater " + program + "\n";
  long openMax = sysconf(_SC_OPEN_MAX);
  const int highest = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) - 1 : 65535;
  // The child tells through this pipe why exec failed; a successful exec
  // closes it, and the parent reads nothing.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    return -1;
  }

  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    setpgid(0, 0);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    CloseInheritedDescriptors(highest, report[1]);
    char* argv[] = {path.data(), nullptr};
    execv(argv[0], argv);
    const int code = errno;
    ssize_t ignored = write(report[1], &code, sizeof code);
    ignored = write(STDERR_FILENO, failure.data(), failure.size());
    (void)ignored;
    _exit(127);
  }
  const int forkError = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    *error = std::strerror(forkError);
    return -1;
  }
  // Both sides set the group, so it exists whichever of them runs first;
  // once the child has called exec this fails harmlessly.
  setpgid(pid, pid);
  *startReport = report[0];
  return pid;
}

std::string StartError(int startReport) {
  const int code = ReadExecError(startReport);
  close(startReport);
  return code ? std::strerror(code) : "";
}

ProcessEnd WaitForLeaderEnd(pid_t pid) {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) {
      ProcessEnd lost;
      lost.how = ProcessEnd::Unknown;
      lost.error = std::strerror(errno);
      return lost;
    }
  }
  ProcessEnd end;
  end.how = info.si_code == CLD_EXITED ? ProcessEnd::Exited : ProcessEnd::Signalled;
  end.value = info.si_status;
  return end;
}

void ReapLeader(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void SignalGroup(pid_t pgid, int signal) {
  if (pgid > 0) kill(-pgid, signal);
}

}  // namespace updater

/*
 * Asks systemctl whether the freshclam unit is active and, if so, reports it as the keeper of the
 * configured folder. The question runs in a forked child whose exit status is the whole answer.
 * The wait is polled against a deadline and a requested stop, and a missing answer counts as no
 * keeper.
 */
#include "fetch/Service.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib/gi18n-lib.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include "fetch/Clock.h"
#include "fetch/Stop.h"

namespace vtupdate {
namespace {

constexpr long kAnswerMs = 5000;

// The exit status of `argv` run without output, or -1 when it cannot be
// run or does not end in time.
int Status(const char* const* argv) {
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = fork();
  if (pid == 0) {
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    execv(argv[0], const_cast<char* const*>(argv));
    // Not 0, so a systemctl that could not be executed reads as "not active".
    _exit(127);
  }
  if (devnull >= 0) close(devnull);
  if (pid < 0) return -1;
  const long long deadline = MonotonicMs() + kAnswerMs;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (MonotonicMs() > deadline || StopRequested()) {
      kill(pid, SIGKILL);
      // The killed child is still reaped, so that no zombie stays behind for the rest of the run.
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    struct timespec pause {
      0, 10 * 1000 * 1000
    };
    nanosleep(&pause, nullptr);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::vector<Keeper> ServiceKeepers(const std::string& freshclamConf) {
  // systemd's own test of whether it runs the machine.
  if (access("/run/systemd/system", F_OK) != 0) return {};
  for (const char* systemctl : {"/usr/bin/systemctl", "/bin/systemctl"}) {
    if (access(systemctl, X_OK) != 0) continue;
    const char* const argv[] = {systemctl, "is-active", "--quiet", kFreshclamUnit, nullptr};
    // The first systemctl that can be executed decides; after a "no" the other path is not asked.
    if (Status(argv) != 0) return {};
    return {Keeper{_("the service clamav-freshclam"), ConfiguredFolder(freshclamConf)}};
  }
  return {};
}

}  // namespace vtupdate

/*
 * Runs a program with its standard output and error on pipes and gathers both in strings. Pump
 * does the reading; NextLine and Wait call it in short slices until their condition or deadline is
 * met, so both streams drain together and a full error pipe cannot stall a program whose output is
 * awaited. A descriptor turns to -1 when its stream ends, and ended_ marks the process as reaped,
 * after which its pid must not be signalled or waited for again.
 */
#include "tests/unit/desktop/Child.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace desktoptest {

Child::Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& cwd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would leave no process for waitpid to collect.
  if (!g_spawn_async_with_pipes(
          cwd.empty() ? nullptr : cwd.c_str(), argv.data(), env.empty() ? nullptr : envp.data(),
          static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr,
          nullptr, &pid_, nullptr, &out_fd_, &err_fd_, &error)) {
    std::string why = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start " + args[0] + ": " + why);
  }
}

Child::~Child() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
  g_spawn_close_pid(pid_);
}

void Child::Pump(int timeout_ms) {
  // poll skips negative descriptors and leaves their revents at 0, so a closed stream is never
  // read again.
  struct pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return;
  int* fd_of[2] = {&out_fd_, &err_fd_};
  std::string* into[2] = {&out_, &err_};
  for (int i = 0; i < 2; ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t n = read(*fd_of[i], buffer, sizeof buffer);
    if (n > 0) {
      into[i]->append(buffer, static_cast<std::size_t>(n));
    } else {
      close(*fd_of[i]);
      *fd_of[i] = -1;
    }
  }
}

std::string Child::NextLine(bool* ok, double seconds) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
  while (out_.find('\n') == std::string::npos && out_fd_ >= 0 &&
         g_get_monotonic_time() < deadline) {
    Pump(100);
  }
  const std::string::size_type end = out_.find('\n');
  *ok = end != std::string::npos;
  if (!*ok) return "";
  std::string line = out_.substr(0, end);
  // Later lines stay buffered for the next call; a last piece without a line feed stays in out_
  // and is not returned.
  out_.erase(0, end + 1);
  return line;
}

int Child::Wait(double seconds) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
  while (!ended_ && g_get_monotonic_time() < deadline) {
    Pump(50);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  // Once it ended, what it wrote is all in the pipes (unless a child of
  // its own keeps them open: then what came in a few seconds).
  for (int round = 0; ended_ && (out_fd_ >= 0 || err_fd_ >= 0) && round < 50; ++round) Pump(100);
  return ended_ ? status_ : -1;
}

}  // namespace desktoptest

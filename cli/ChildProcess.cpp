#include "cli/ChildProcess.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "history/DiskFile.h"

namespace schedule {

namespace {

// How often a child that has closed its output is looked at again.
constexpr int kPollMillis = 20;

// Reads what is there now; false once the pipe is at its end.
bool ReadSome(int fd, std::string* into) {
  char buf[16384];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into->append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

// The input as a file of its own: the child reads it at its pace, and a
// child that does not read it all cannot make this process wait or take
// a SIGPIPE.
int InputFile(const std::string& input) {
  const int fd = memfd_create("vantor-child-input", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (!history::WriteWhole(fd, input) || lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input,
                     int timeoutSeconds, const std::vector<std::string>& environment) {
  ChildResult result;
  std::vector<const gchar*> args;
  for (const std::string& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  gchar** envp = g_get_environ();
  for (const std::string& v : environment) {
    const std::string::size_type eq = v.find('=');
    envp = g_environ_setenv(envp, v.substr(0, eq).c_str(),
                            eq == std::string::npos ? "" : v.c_str() + eq + 1, TRUE);
  }
  const int stdinFd = InputFile(input);
  if (stdinFd < 0) {
    result.error = g_strerror(errno);
    g_strfreev(envp);
    return result;
  }
  GPid pid = 0;
  gint outFd = -1, errFd = -1;
  GError* error = nullptr;
  const gboolean spawned = g_spawn_async_with_pipes_and_fds(
      nullptr, args.data(), envp,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
      stdinFd, -1, -1, nullptr, nullptr, 0, &pid, nullptr, &outFd, &errFd, &error);
  close(stdinFd);
  g_strfreev(envp);
  if (!spawned) {
    result.error = error ? error->message : "";
    g_clear_error(&error);
    return result;
  }
  result.started = true;
  fcntl(outFd, F_SETFL, O_NONBLOCK);
  fcntl(errFd, F_SETFL, O_NONBLOCK);

  const gint64 deadline = g_get_monotonic_time() + gint64{timeoutSeconds} * G_TIME_SPAN_SECOND;
  bool outOpen = true, errOpen = true;
  int status = 0;
  for (;;) {
    struct pollfd fds[2];
    nfds_t n = 0;
    if (outOpen) fds[n++] = {outFd, POLLIN, 0};
    if (errOpen) fds[n++] = {errFd, POLLIN, 0};
    if (n > 0)
      poll(fds, n, kPollMillis);
    else
      g_usleep(kPollMillis * 1000);
    if (outOpen) outOpen = ReadSome(outFd, &result.out);
    if (errOpen) errOpen = ReadSome(errFd, &result.err);
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // What it wrote is in the pipes now; a program it left running may
      // keep them open, so only what is there is taken.
      if (outOpen) ReadSome(outFd, &result.out);
      if (errOpen) ReadSome(errFd, &result.err);
      result.exitCode = ExitCode(status);
      break;
    }
    if (done < 0 && errno != EINTR) break;
    if (g_get_monotonic_time() >= deadline) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.timedOut = true;
      break;
    }
  }
  close(outFd);
  close(errFd);
  return result;
}

}  // namespace schedule

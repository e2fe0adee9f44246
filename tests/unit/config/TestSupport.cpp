/*
 * Gives tests controlled surroundings: files with a chosen mode, environment and umask changes
 * that destructors undo, and forked children whose exit status carries the result.
 * RunWithPermissionsEnforced goes through RunInChild, and both RunInChild and RunShell end in
 * ExitStatus, which turns anything but a normal exit into -1. A child's result passes through
 * _exit, so only its low eight bits reach the parent: 256 would arrive as 0.
 */
#include "TestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vt_test {

namespace {

int ExitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
  if (!testsupport::WriteFile(path, bytes)) throw std::runtime_error("cannot write " + path);
  // Best effort, as a child without privileges may write a file it does
  // not own.
  chmod(path.c_str(), mode);
}

bool IsSymlink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is copied before setenv or unsetenv can invalidate the pointer from getenv.
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedUmask::ScopedUmask(mode_t mask) : old_(umask(mask)) {}
ScopedUmask::~ScopedUmask() {
  umask(old_);
}

int RunInChild(const std::function<int()>& fn) {
  // Output still in the buffers would be copied into the child and could come out twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(fn());
  return ExitStatus(pid);
}

int RunWithPermissionsEnforced(const std::function<int()>& fn) {
  return RunInChild([&fn]() -> int {
    if (geteuid() == 0) {
      const gid_t nogroup = 65534;
      const uid_t nobody = 65534;
      // The groups go first and the user last, since setgroups and setgid need the privilege that
      // setuid gives away.
      if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0)
        return kCannotDropPrivileges;
      if (geteuid() == 0) return kCannotDropPrivileges;
    }
    return fn();
  });
}

void MakeReachable(const std::string& dir) {
  chmod(dir.c_str(), 0777);
}

int RunShell(const std::string& command, const std::string& input, const std::string& cwd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    // The child must not keep the write end, or a shell that reads to the end of its input would
    // wait forever.
    close(fds[1]);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  // The shell may not read everything; a closed pipe must not kill us.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  std::size_t done = 0;
  while (done < input.size()) {
    ssize_t n = write(fds[1], input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Closing the pipe gives the shell its end of input, which must happen before waiting for it.
  close(fds[1]);
  sigaction(SIGPIPE, &old, nullptr);
  return ExitStatus(pid);
}

std::string FixturePath(const std::string& name) {
  return std::string(VT_CONFIG_FIXTURES) + "/" + name;
}

}  // namespace vt_test

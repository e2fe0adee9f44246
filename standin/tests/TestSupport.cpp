/*
 * Starts programs for the tests, gathers their output and ending, and loads the demo data that
 * tests compare against. A Child forks in its constructor and keeps the read ends of two pipes.
 * ReadLine and Wait both go through Pump, which fills out_ and err_ until a line, the end of both
 * outputs or the deadline. Once the process is reaped, exited_ keeps its pid from being used
 * again. Setup errors throw; a missed deadline returns false, except in RunToEnd, which throws.
 */
#include "tests/TestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace standin::test {

std::string BinPath(const std::string& program) {
  return std::string(VT_STANDIN_BIN_DIR) + "/" + program;
}

std::string DemoData(const std::string& relative) {
  return std::string(VT_DEMO_DATA_DIR) + "/" + relative;
}

const std::vector<Signature>& DemoSignatures() {
  // Loaded once, on the first call. If the loading throws, the static stays uninitialised and the
  // next call tries again.
  static const std::vector<Signature> all = [] {
    std::vector<Signature> sigs;
    std::vector<std::string> warnings;
    for (const char* base : {"bases/standin-main.vdb", "bases/daily.vdb"}) {
      if (!LoadBaseFile(DemoData(base), &sigs, &warnings) || !warnings.empty()) {
        throw std::runtime_error(std::string("bad demo base ") + base);
      }
    }
    return sigs;
  }();
  return all;
}

const Signature& DemoSignature(const std::string& name) {
  for (const Signature& sig : DemoSignatures()) {
    if (sig.name == name) return sig;
  }
  throw std::runtime_error("no demo signature " + name);
}

void WriteFile(const std::string& name, const std::string& content) {
  if (!testsupport::WriteFile(name, content)) throw std::runtime_error("cannot write " + name);
}

Child::Child(const std::vector<std::string>& argv, const ChildOptions& options) {
  int out[2], err[2];
  // O_CLOEXEC keeps these ends out of this child after exec, and out of children started later. A
  // stray copy of a write end would hold back the end of output that Pump waits for.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Everything the child needs is prepared before fork.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    bool drop = options.env.count(key) != 0;
    for (const std::string& u : options.unset) drop = drop || u == key;
    if (!drop) envStrings.push_back(entry);
  }
  // Inherited entries with these keys were dropped above, so no name appears twice. A name in both
  // env and unset ends up set.
  for (const auto& [key, value] : options.env) envStrings.push_back(key + "=" + value);
  std::vector<char*> envp, args;
  // The pointers refer into envStrings, which must not change from here until execve.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (std::string& s : argCopy) args.push_back(s.data());
  args.push_back(nullptr);
  const bool drop = options.unprivileged && geteuid() == 0;

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.newProcessGroup) setpgid(0, 0);
    if (drop) {
      const gid_t nogroup = 65534;
      // The user id goes last: after setuid the process would no longer have the right to change
      // its groups.
      if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(65534) != 0) _exit(126);
    }
    // The test runner may block or ignore signals; the child starts clean.
    sigset_t none;
    sigemptyset(&none);
    // A signal mask and ignored signals survive execve, so they are reset here.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGUSR1, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    execve(args[0], args.data(), envp.data());
    // _exit skips the exit handlers and stdio buffers copied from the test runner. 127 means the
    // exec failed, 126 that the setup before it did.
    _exit(127);
  }
  // While the parent held a write end, read could never report the end of the output.
  close(out[1]);
  close(err[1]);
  outFd_ = out[0];
  errFd_ = err[0];
  fcntl(outFd_, F_SETFL, O_NONBLOCK);
  // Pump reads until nothing is left, so a blocking descriptor would hang it past its deadline.
  fcntl(errFd_, F_SETFL, O_NONBLOCK);
}

Child::~Child() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

void Child::Reap(int status) {
  exited_ = true;
  if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) termSignal_ = WTERMSIG(status);
}

bool Child::Running() {
  if (exited_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) Reap(status);
  return !exited_;
}

void Child::Signal(int sig) {
  // A child that has ended but is not yet reaped still owns its pid, so this cannot hit another
  // process.
  if (!exited_) kill(pid_, sig);
}

void Child::CloseOut() {
  if (outFd_ >= 0) close(outFd_);
  outFd_ = -1;
}

bool Child::Pump(std::chrono::steady_clock::time_point deadline, bool untilLine) {
  char buffer[65536];
  for (;;) {
    // Checked before the deadline and the closed pipe, so a line already buffered is still
    // delivered. An unfinished last line never is, but it stays in out_.
    if (untilLine && out_.find('\n', lineStart_) != std::string::npos) return true;
    const bool open = outFd_ >= 0 || errFd_ >= 0;
    if (!untilLine && !open) return true;
    if (untilLine && outFd_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // poll ignores negative descriptors, so a closed pipe needs no special case.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 50)));
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? outFd_ : errFd_;
      if (fd < 0) continue;
      for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
          (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
          continue;
        }
        if (n == 0) {
          close(fd);
          fd = -1;
        }
        break;
      }
    }
  }
}

bool Child::ReadLine(std::string* line, std::chrono::milliseconds timeout) {
  if (!Pump(std::chrono::steady_clock::now() + timeout, true)) return false;
  const std::size_t end = out_.find('\n', lineStart_);
  *line = out_.substr(lineStart_, end - lineStart_);
  // out_ is never shortened, only this position moves. With "ab\ncd\n" the first call finds end 2
  // and sets 3, the second finds end 5 and sets 6.
  lineStart_ = end + 1;
  return true;
}

bool Child::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Draining comes first, because a child blocked on a full pipe would never exit.
  if (!Pump(deadline, false)) return false;
  // The pipes can close shortly before the process can be reaped, hence the polling every
  // millisecond.
  while (Running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    struct timespec ts {
      0, 1000000
    };
    nanosleep(&ts, nullptr);
  }
  return true;
}

RunResult RunToEnd(const std::vector<std::string>& argv, const ChildOptions& options) {
  Child child(argv, options);
  RunResult result;
  if (!child.Wait(std::chrono::seconds(30))) {
    throw std::runtime_error("the child did not end within 30 s: " + argv[0]);
  }
  result.status = child.ExitStatus();
  result.out = child.Out();
  result.err = child.Err();
  result.lines = SplitLines(result.out);
  return result;
}

std::vector<std::map<std::string, std::string>> Records(const std::string& logDir,
                                                        const std::string& program) {
  std::vector<std::map<std::string, std::string>> records;
  for (const std::string& line : SplitLines(ReadFile(logDir + "/" + program + ".log"))) {
    std::map<std::string, std::string> record;
    // A key repeated within one line keeps its last value.
    for (auto& [key, value] : ParseRecord(line)) record[key] = value;
    records.push_back(record);
  }
  return records;
}

}  // namespace standin::test

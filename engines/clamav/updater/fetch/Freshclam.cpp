/*
 * Runs freshclam in a forked child and turns its output into kept lines while watching for a stop.
 * Two pipes join the processes: one carries standard output and error, the other the errno of a
 * failed execv, so a program that could not start is told from one that ran and failed.
 * RunFreshclam then waits in poll on the output and the stop descriptor, hands what it reads to a
 * line splitter, and reaps the child once the output is closed. InstallStop has to come first for
 * a stop to be noticed.
 */
#include "fetch/Freshclam.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "fetch/Clock.h"
#include "fetch/Stop.h"

namespace vtupdate {
namespace {

// How long a stopped freshclam may take to end before it is killed: well
// inside the two seconds the updater window gives the whole group.
constexpr long kGraceMs = 1000;

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Output that cannot be written is dropped without a word; the lines are still collected for
    // the caller.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

class Lines {
 public:
  explicit Lines(FreshclamRun* run) : run_(run) {}
  void Add(const char* data, std::size_t size) {
    partial_.append(data, size);
    std::size_t start = 0;
    // Reads may cut a line anywhere: "ab\ncd" and then "e\n" give the lines "ab" and "cde", with
    // "cd" waiting in partial_ between the calls.
    for (std::size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1) {
      Keep(partial_.substr(start, nl - start));
    }
    partial_.erase(0, start);
  }
  void Finish() {
    if (!partial_.empty()) Keep(partial_);
    partial_.clear();
  }

 private:
  void Keep(std::string line) {
    // Echoed before the '\r' is cut off, so standard output shows the line as it was printed.
    WriteAll(STDOUT_FILENO, line + "\n");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    run_->lines.push_back(std::move(line));
    if (run_->lines.size() > kKeptLines) run_->lines.erase(run_->lines.begin());
  }
  FreshclamRun* run_;
  std::string partial_;
};

int ExitOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

}  // namespace

FreshclamRun RunFreshclam(const std::string& program, const std::vector<std::string>& args) {
  FreshclamRun run;
  // Everything the child needs is made before fork.
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv(words.size() + 1, nullptr);
  std::transform(words.begin(), words.end(), argv.begin(), [](std::string& w) { return w.data(); });
  int out[2], report[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    run.startError = std::strerror(errno);
    return run;
  }
  if (pipe2(report, O_CLOEXEC) != 0) {
    run.startError = std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return run;
  }
  const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    // freshclam goes with us, whatever ends us.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended before prctl took effect, no death signal would ever come; a changed
    // parent id shows that case.
    if (getppid() != parent) _exit(127);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // An ignored signal stays ignored across execv, and InstallStop ignores SIGPIPE, so the
    // default is put back here.
    sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    const int code = errno;
    const ssize_t ignored = write(report[1], &code, sizeof code);
    (void)ignored;
    _exit(127);
  }
  const int forkError = errno;
  // As long as the parent holds these write ends, its reads would never see the end of either
  // pipe.
  close(out[1]);
  close(report[1]);
  if (devnull >= 0) close(devnull);
  if (pid < 0) {
    close(out[0]);
    close(report[0]);
    run.startError = std::strerror(forkError);
    return run;
  }
  int code = 0;
  ssize_t got;
  // Waits for the exec: when it succeeds, O_CLOEXEC closes the write end and read gives 0; when it
  // fails, a whole int arrives.
  while ((got = read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof code)) {
    close(out[0]);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    run.startError = std::strerror(code);
    return run;
  }

  Lines lines(&run);
  bool open = true;
  // The time of the next SIGKILL; -1 as long as no stop has been handled.
  long long killAt = -1;
  int status = 0;
  for (;;) {
    if (StopRequested() && killAt < 0) {
      run.stopped = true;
      kill(pid, SIGTERM);
      killAt = MonotonicMs() + kGraceMs;
    }
    if (killAt >= 0 && MonotonicMs() >= killAt) {
      kill(pid, SIGKILL);
      // An hour on, so that the loop does not send SIGKILL again on each pass while the child is
      // being reaped.
      killAt = MonotonicMs() + 60 * 60 * 1000;
    }
    if (!open) {
      const pid_t ended = waitpid(pid, &status, WNOHANG);
      if (ended == pid) break;
    }
    struct pollfd fds[2];
    nfds_t count = 0;
    if (open) fds[count++] = {out[0], POLLIN, 0};
    // The stop byte is not read here, so after the stop is handled this descriptor would stay
    // readable and make poll return at once.
    if (killAt < 0) fds[count++] = {StopDescriptor(), POLLIN, 0};
    int timeout = open ? -1 : 50;
    if (killAt >= 0) {
      const long long left = killAt - MonotonicMs();
      // With 800 ms left, an open output waits 800 ms and a closed one still 50 ms, the pace at
      // which waitpid is tried.
      timeout = static_cast<int>(left < 0 ? 0 : (timeout < 0 || left < timeout ? left : timeout));
    }
    const int ready = poll(fds, count, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0 || !open || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      lines.Add(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      open = false;
      close(out[0]);
    }
  }
  if (open) {
    close(out[0]);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  lines.Finish();
  run.status = ExitOf(status);
  return run;
}

}  // namespace vtupdate

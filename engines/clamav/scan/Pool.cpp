#include "scan/Pool.h"

#include <malloc.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "names/ReportNames.h"
#include "scan/Walker.h"

namespace vtclam {
namespace {

// Jobs kept waiting at each worker: enough that it finds the next one
// there when it ends one, so that the run hands over jobs and takes back
// results in batches, without waking a worker for each file.
constexpr std::size_t kWaitingPerWorker = 8;

// Every message starts with the size of what follows its header.
struct JobHeader {
  std::uint32_t size;  // of the path
  std::uint32_t reportOffset;
  std::uint32_t follow;
};

struct ResultHeader {
  std::uint32_t size;  // of the lines
  std::int32_t objects;
  std::int32_t detected;
  std::int32_t deleted;
  std::int32_t errors;
};

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

template <typename Header>
void AppendMessage(std::string& out, Header header, std::string_view payload) {
  header.size = static_cast<std::uint32_t>(payload.size());
  out.append(reinterpret_cast<const char*>(&header), sizeof header);
  out.append(payload);
}

// What came in on a socket and is not taken yet.
class Inbox {
 public:
  // Reads what the socket has, waiting for something; false at its end or
  // on an error (or a stop, where `stop` is given).
  bool Fill(int fd, const volatile std::sig_atomic_t* stop) {
    if (taken_ > 0 && taken_ == data_.size()) {
      data_.clear();
      taken_ = 0;
    }
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        data_.append(buffer, static_cast<std::size_t>(n));
        return true;
      }
      if (n == 0 || errno != EINTR || (stop && *stop)) return false;
    }
  }

  // The next whole message, if it is all there.
  template <typename Header>
  bool Take(Header* header, std::string_view* payload) {
    if (data_.size() - taken_ < sizeof(Header)) return false;
    std::memcpy(header, data_.data() + taken_, sizeof(Header));
    if (data_.size() - taken_ - sizeof(Header) < header->size) return false;
    *payload = std::string_view(data_).substr(taken_ + sizeof(Header), header->size);
    taken_ += sizeof(Header) + header->size;
    return true;
  }

 private:
  std::string data_;
  std::size_t taken_ = 0;
};

// A worker: scans what it is given until its socket closes.
[[noreturn]] void WorkerMain(int sock, pid_t parent, const Engine& engine, const Settings& settings,
                             bool cureRun) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  signal(SIGUSR1, SIG_DFL);
  // A fresh seed of its own: forked copies would otherwise make the same
  // "random" temporary names as each other.
  srand(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
  // Each scan sets up and frees large matcher state; handing it back to the
  // system and faulting it in again on every file costs more than the
  // scan of a small file. Keep it in the heap instead.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  if (settings.scanPriority != 0) {
    // Raising the priority needs a right the user may not have; then the
    // scan runs at the normal one.
    setpriority(PRIO_PROCESS, 0, std::clamp(settings.scanPriority, -20, 19));
  }
  ObjectScanner scanner(engine.Get(), engine.Hashes(), settings, cureRun);
  Inbox inbox;
  std::string block;
  std::string message;
  for (;;) {
    JobHeader job;
    std::string_view path;
    while (!inbox.Take(&job, &path)) {
      if (!inbox.Fill(sock, nullptr)) _exit(0);
    }
    block.clear();
    Counts counts;
    const std::string absolute(path);
    const std::string reported =
        absolute.substr(std::min<std::size_t>(job.reportOffset, path.size()));
    scanner.Scan(absolute, reported, job.follow != 0, block, counts);
    message.clear();
    AppendMessage(message,
                  ResultHeader{0, static_cast<std::int32_t>(counts.objects),
                               static_cast<std::int32_t>(counts.detected),
                               static_cast<std::int32_t>(counts.deleted),
                               static_cast<std::int32_t>(counts.errors)},
                  block);
    if (!WriteAll(sock, message.data(), message.size())) _exit(0);
  }
}

class Pool {
 public:
  Pool(const Engine& engine, const Settings& settings, bool cureRun, int stopFd)
      : engine_(engine), settings_(settings), cureRun_(cureRun), stopFd_(stopFd) {}
  ~Pool() { KillAll(); }

  bool Start(int count) {
    for (int i = 0; i < count; ++i) {
      if (!Spawn()) return !workers_.empty();
    }
    return true;
  }

  struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::deque<FileJob> waiting;  // the first is being scanned
    std::string outgoing;         // jobs not sent yet
    Inbox inbox;
  };
  std::vector<Worker> workers_;

  bool Spawn() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
      close(pair[0]);
      close(pair[1]);
      return false;
    }
    if (pid == 0) {
      close(pair[0]);
      close(stopFd_);
      for (const Worker& w : workers_) {
        if (w.fd >= 0) close(w.fd);
      }
      WorkerMain(pair[1], parent, engine_, settings_, cureRun_);
    }
    close(pair[1]);
    workers_.emplace_back();
    workers_.back().pid = pid;
    workers_.back().fd = pair[0];
    return true;
  }

  void Queue(Worker& w, FileJob job) {
    AppendMessage(w.outgoing,
                  JobHeader{0, static_cast<std::uint32_t>(job.reportOffset), job.follow ? 1u : 0u},
                  job.absolute);
    w.waiting.push_back(std::move(job));
  }

  // A worker that cannot be written to has ended: that is seen when its
  // socket is read, with the jobs it holds.
  void SendQueued() {
    for (Worker& w : workers_) {
      if (w.outgoing.empty()) continue;
      WriteAll(w.fd, w.outgoing.data(), w.outgoing.size());
      w.outgoing.clear();
    }
  }

  // Reaps a worker that ended: the object it was scanning is told as not
  // scanned, the ones that waited for it go back to `retry`.
  void Lost(std::size_t index, Output& out, Counts& counts, std::deque<FileJob>& retry) {
    Worker w = std::move(workers_[index]);
    workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(index));
    close(w.fd);
    int status = 0;
    waitpid(w.pid, &status, 0);
    if (w.waiting.empty()) return;
    const FileJob& job = w.waiting.front();
    std::string why = "the scanning process ended";
    if (WIFSIGNALED(status)) why += " by signal " + std::to_string(WTERMSIG(status));
    std::string lines;
    ++counts.errors;
    vtreport::AppendVerdictLine(lines, 0, job.Reported(), settings_.recode,
                                "cannot open file with error: ", why);
    out.Append(lines);
    retry.insert(retry.end(), w.waiting.begin() + 1, w.waiting.end());
  }

  void KillAll() {
    for (Worker& w : workers_) kill(w.pid, SIGKILL);
    for (Worker& w : workers_) {
      close(w.fd);
      while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }

  const Engine& engine_;
  const Settings& settings_;
  bool cureRun_;
  int stopFd_;
};

}  // namespace

int WorkerCount() {
  if (const char* forced = getenv("VANTOR_CLAMAV_WORKERS")) {
    const int n = std::atoi(forced);
    if (n > 0) return std::min(n, 256);
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, 256L));
}

RunOutcome RunScan(const Engine& engine, const Settings& settings, bool cureRun,
                   std::vector<std::string> targets, Output& out,
                   const volatile std::sig_atomic_t* stop, int stopFd) {
  RunOutcome outcome;
  Walker walker(settings, std::move(targets));
  Pool pool(engine, settings, cureRun, stopFd);
  if (!pool.Start(WorkerCount())) {
    ++outcome.counts.errors;
    return outcome;
  }
  bool walking = true;
  std::deque<FileJob> retry;
  std::string lines;
  std::vector<pollfd> fds;
  for (;;) {
    if (*stop || out.Failed()) break;
    // Keep every worker's queue full while the walk has files.
    while (walking || !retry.empty()) {
      auto free = std::min_element(pool.workers_.begin(), pool.workers_.end(),
                                   [](const Pool::Worker& a, const Pool::Worker& b) {
                                     return a.waiting.size() < b.waiting.size();
                                   });
      if (free == pool.workers_.end() || free->waiting.size() >= kWaitingPerWorker) break;
      FileJob job;
      if (!retry.empty()) {
        job = std::move(retry.front());
        retry.pop_front();
      } else {
        lines.clear();
        walking = walker.Next(&job, lines, &outcome.counts.errors);
        out.Append(lines);
        if (!walking) break;
      }
      pool.Queue(*free, std::move(job));
      if (*stop) break;
    }
    pool.SendQueued();
    bool busy = false;
    for (const Pool::Worker& w : pool.workers_) busy = busy || !w.waiting.empty();
    if (!walking && !busy && retry.empty()) break;
    if (pool.workers_.empty()) {
      if (!pool.Spawn()) break;
      continue;
    }
    fds.clear();
    fds.push_back({stopFd, POLLIN, 0});
    for (const Pool::Worker& w : pool.workers_) fds.push_back({w.fd, POLLIN, 0});
    const int wait = out.Tick();
    const int ready = poll(fds.data(), fds.size(), wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    // From the last, so that taking a lost worker out keeps the others'
    // places.
    for (std::size_t i = fds.size(); i-- > 1;) {
      if (fds[i].revents == 0) continue;
      Pool::Worker& w = pool.workers_[i - 1];
      if (!w.inbox.Fill(w.fd, stop)) {
        if (*stop) break;
        pool.Lost(i - 1, out, outcome.counts, retry);
        pool.Spawn();
        continue;
      }
      ResultHeader header;
      std::string_view block;
      while (!w.waiting.empty() && w.inbox.Take(&header, &block)) {
        out.Append(block);
        outcome.counts.objects += header.objects;
        outcome.counts.detected += header.detected;
        outcome.counts.deleted += header.deleted;
        outcome.counts.errors += header.errors;
        w.waiting.pop_front();
      }
    }
    out.Tick();
  }
  if (*stop) {
    outcome.stopped = true;
    std::string aborted;
    for (const Pool::Worker& w : pool.workers_) {
      for (const FileJob& job : w.waiting) {
        vtreport::AppendVerdictLine(aborted, 0, job.Reported(), settings.recode,
                                    "scanning of this object is aborted");
      }
    }
    pool.KillAll();
    pool.workers_.clear();
    out.Append(aborted);
  }
  return outcome;
}

}  // namespace vtclam

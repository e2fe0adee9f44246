#include "scan/Progress.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

struct DirId {
  dev_t dev;
  ino_t ino;
  bool operator==(const DirId& other) const { return dev == other.dev && ino == other.ino; }
};

struct DirIdHash {
  std::size_t operator()(const DirId& id) const {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.ino) * 1000003u ^
                                           static_cast<unsigned long long>(id.dev));
  }
};

struct QueuedPath {
  std::string path;
  std::size_t target;  // which target it was found under
};

// Adds up the regular files directly in the directory at `path` and queues
// its subdirectories that this target has not met yet. Entries are read
// relative to the open directory, so no entry's path is resolved again.
unsigned long long ReadDirectory(SizeWalk& walk, const QueuedPath& dir,
                                 std::unordered_set<DirId, DirIdHash>& seen,
                                 std::deque<QueuedPath>& queue, int fd) {
  DIR* listing = fdopendir(fd);
  if (!listing) {
    close(fd);
    return 0;
  }
  unsigned long long sum = 0;
  unsigned entries = 0;
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // A huge directory must not hold up a stop request for long.
    if ((++entries & 0xfff) == 0 && walk.stopRequested.load(std::memory_order_relaxed)) break;
    struct stat st;
    if (fstatat(dirfd(listing), name, &st, 0) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (seen.insert({st.st_dev, st.st_ino}).second) {
        std::string sub;
        sub.reserve(dir.path.size() + 1 + std::strlen(name));
        sub.append(dir.path).append("/").append(name);
        queue.push_back({std::move(sub), dir.target});
      }
    } else if (S_ISREG(st.st_mode)) {
      sum += static_cast<unsigned long long>(st.st_size);
    }
  }
  closedir(listing);
  return sum;
}

void Walk(SizeWalk& walk) {
  walk.TotalBytes.store(0);
  std::deque<QueuedPath> queue;
  for (std::size_t i = 0; i < walk.targets.size(); ++i) queue.push_back({walk.targets[i], i});
  // One set per target: a directory is entered once within a target, so a
  // link back to an enclosing directory cannot make the walk explode, while
  // a target listed twice still counts twice.
  std::vector<std::unordered_set<DirId, DirIdHash>> seen(walk.targets.size());
  walk.WalkerRunning.store(true);
  while (!queue.empty() && !walk.stopRequested.load()) {
    const QueuedPath item = std::move(queue.front());
    queue.pop_front();
    const unsigned long long base = walk.TotalBytes.load();
    unsigned long long sum = 0;
    struct stat st;
    if (stat(item.path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        const int fd = open(item.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
          struct stat opened;
          if (fstat(fd, &opened) == 0) seen[item.target].insert({opened.st_dev, opened.st_ino});
          sum = ReadDirectory(walk, item, seen[item.target], queue, fd);
        }
      } else {
        sum = static_cast<unsigned long long>(st.st_size);
      }
    }
    walk.TotalBytes.store(base + sum);
  }
  walk.WalkerRunning.store(false);
}

}  // namespace

extern "C" void* FileNum(void* arg) {
  std::unique_ptr<std::shared_ptr<SizeWalk>> owned(static_cast<std::shared_ptr<SizeWalk>*>(arg));
  if (owned && *owned) Walk(**owned);
  return nullptr;
}

bool DoneBytes::AddOfRun(unsigned long size, unsigned run) {
  std::lock_guard<std::mutex> lock(runLock_);
  if (run != run_.load()) return false;
  bytes_.fetch_add(size, std::memory_order_relaxed);
  return true;
}

void DoneBytes::Reset() {
  std::lock_guard<std::mutex> lock(runLock_);
  run_.fetch_add(1);
  bytes_.store(0);
}

bool ScanProgress::StartWalk(const std::deque<std::string>& targets) {
  StopWalk();
  auto walk = std::make_shared<SizeWalk>(targets);
  auto* handoff = new std::shared_ptr<SizeWalk>(walk);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    delete handoff;
    return false;
  }
  pthread_t thread;
  const bool started = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                       pthread_create(&thread, &attr, FileNum, handoff) == 0;
  pthread_attr_destroy(&attr);
  if (!started) {
    delete handoff;
    return false;
  }
  walk_ = std::move(walk);
  return true;
}

void ScanProgress::StopWalk() {
  if (walk_) walk_->stopRequested.store(true);
  walk_.reset();
}

void ScanProgress::GetT(unsigned long long& total, unsigned long long& done) const {
  total = walk_ ? walk_->TotalBytes.load() : 0;
  done = done_.Get();
}

bool ScanProgress::Fraction() const {
  unsigned long long total, done;
  GetT(total, done);
  return total != 0 && done != 0;
}

double ScanProgress::Progress() const {
  unsigned long long total, done;
  GetT(total, done);
  if (total == 0) return 1.0;
  const double ratio = static_cast<double>(done) / static_cast<double>(total);
  return ratio > 1.0 ? 1.0 : ratio;
}

#include "scan/Progress.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// While `keep`, the files' sizes go to the walk's sizes; false once those
// are full.
unsigned long long ReadDirectory(SizeWalk& walk, const QueuedPath& dir,
                                 std::unordered_set<DirId, DirIdHash>& seen,
                                 std::deque<QueuedPath>& queue, int fd, bool& keep) {
  DIR* listing = fdopendir(fd);
  if (!listing) {
    close(fd);
    return 0;
  }
  WalkSizes::Folder files;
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
      if (keep) files.Add(name, static_cast<unsigned long long>(st.st_size));
    }
  }
  closedir(listing);
  if (keep && files.Files() > 0) {
    files.Index();
    keep = walk.sizes.Keep(dir.path, std::move(files));
  }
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
  bool keep = true;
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
          sum = ReadDirectory(walk, item, seen[item.target], queue, fd, keep);
        }
      } else {
        sum = static_cast<unsigned long long>(st.st_size);
      }
    }
    walk.TotalBytes.store(base + sum);
  }
  // A walk cut short has not met every file, but every size it keeps is
  // right: what it has is known.
  walk.SizesKnown.store(true, std::memory_order_release);
  walk.WalkerRunning.store(false);
}

// File names are short: a simple byte-wise hash spreads them well enough.
std::size_t NameHash(std::string_view name) {
  std::size_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

}  // namespace

void WalkSizes::Folder::Add(std::string_view name, unsigned long long size) {
  files_.push_back(
      {static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), size});
  names_.append(name);
}

void WalkSizes::Folder::Index() {
  // Kept for the whole run: the room that growing left costs memory only.
  names_.shrink_to_fit();
  files_.shrink_to_fit();
  std::size_t size = 4;
  while (size < 2 * files_.size()) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < files_.size(); ++i) {
    std::size_t slot = NameHash(Name(i)) & (size - 1);
    while (slots_[slot] != 0) slot = (slot + 1) & (size - 1);
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}

bool WalkSizes::Folder::Find(std::string_view name, std::size_t& next,
                             unsigned long long& size) const {
  std::size_t file = next;
  if (file >= files_.size() || Name(file) != name) {
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = NameHash(name) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == 0) return false;
      file = slots_[slot] - 1;
      if (Name(file) == name) break;
    }
  }
  size = files_[file].size;
  next = file + 1;
  return true;
}

bool WalkSizes::Keep(const std::string& path, Folder folder) {
  if (full_ || files_ + folder.Files() > kMaxWalkSizes) {
    full_ = true;
    return false;
  }
  // A folder met twice (two targets naming it) has the same files.
  if (folders_.count(path)) return true;
  files_ += folder.Files();
  paths_.push_back(path);
  folders_.emplace(paths_.back(), std::move(folder));
  return true;
}

bool WalkSizes::Find(std::string_view path, Hint& hint, unsigned long long& size) const {
  const void* slash = path.empty() ? nullptr : memrchr(path.data(), '/', path.size());
  if (!slash) return false;
  const std::size_t split = static_cast<std::size_t>(static_cast<const char*>(slash) - path.data());
  const std::string_view folderPath = path.substr(0, split);
  if (!hint.folder || hint.path != folderPath) {
    const auto folder = folders_.find(folderPath);
    if (folder == folders_.end()) return false;
    hint.folder = &folder->second;
    hint.path = folder->first;
    hint.next = 0;
  }
  return hint.folder->Find(path.substr(split + 1), hint.next, size);
}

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
  accounting_.Follow(walk);
  walk_ = std::move(walk);
  return true;
}

void ScanProgress::StopWalk() {
  if (walk_) walk_->stopRequested.store(true);
  walk_.reset();
  accounting_.Follow(nullptr);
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

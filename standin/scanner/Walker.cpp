// The walk over the targets: directories are read with getdents64 into
// buffers that are reused level by level, entries are sorted by name so the
// report has a stable order, and files are opened relative to their
// directory's descriptor. A tree of small files costs four system calls
// per file and no allocation.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "engine/Phrases.h"
#include "scanner/Scanner.h"

namespace standin {
namespace {

constexpr std::size_t kDentBuffer = 64 * 1024;
constexpr std::size_t kReadBuffer = 1024 * 1024;
// Devices, pipes, sockets: never opened.
constexpr unsigned char kOtherType = 255;

// Maps a stat mode to the DT_ values of directory entries, so ScanEntry can use the same branches
// whether the type came from the directory or from stat.
unsigned char TypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISLNK(mode)) return DT_LNK;
  return kOtherType;
}

}  // namespace

Scanner::Scanner(const ScanOptions& options, const std::vector<Signature>& signatures,
                 ReportWriter& report, bool cureRun, const volatile std::sig_atomic_t* stop)
    : options_(options),
      signatures_(signatures),
      report_(report),
      cureRun_(cureRun),
      stop_(stop),
      dents_(kDentBuffer),
      readBuffer_(kReadBuffer) {
  // Without heuristics the suspicious patterns are not looked for.
  use_.resize(signatures.size(), true);
  for (std::size_t i = 0; i < signatures.size(); ++i) {
    if (!options.heuristic && signatures[i].category == Category::Suspicious) use_[i] = false;
  }
  // A directory that is descended into has a path of at most PATH_MAX - 1 characters, so a slash
  // and a name of up to 255 bytes fit without moving the string.
  abs_.reserve(PATH_MAX + 256);
}

Scanner::~Scanner() = default;

bool Scanner::Excluded(bool prefixToo) const {
  for (const std::string& e : options_.excludes) {
    // The root needs its own case: for "/usr" the character after the prefix "/" is "u", which the
    // slash test below would refuse.
    if (e == "/") return true;
    if (abs_.size() < e.size() || abs_.compare(0, e.size(), e) != 0) continue;
    if (abs_.size() == e.size()) return true;
    // The slash keeps the match on whole path components: "/a/b" covers "/a/b/c" but not "/a/bc".
    if (prefixToo && abs_[e.size()] == '/') return true;
  }
  return false;
}

void Scanner::ScanTarget(const std::string& target) {
  if (target.empty() || Stopped()) return;
  std::string stripped = target;
  while (stripped.size() > 1 && stripped.back() == '/') stripped.pop_back();
  abs_ = AbsoluteNoSlash(stripped);
  // A relative target is reported as it was given. With "docs/" in "/home/u", abs_ is
  // "/home/u/docs" (12 characters), stripped has 4, and the reported path starts at 8.
  reportOffset_ = stripped[0] == '/' ? 0 : abs_.size() - stripped.size();

  if (Excluded(true)) {
    report_.Verdict(0, ReportPath(), kExcluded);
    return;
  }
  struct stat st;
  // stat follows links, so a target that is itself a link is scanned whatever FollowLinks says;
  // the ScanRegular call below passes follow as true to match.
  if (stat(abs_.c_str(), &st) != 0) {
    ++stats_.errors;
    report_.Verdict(0, ReportPath(), kCannotStat, std::strerror(errno));
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    const int fd = open(abs_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      ++stats_.errors;
      report_.Verdict(0, ReportPath(), kCannotOpen, std::strerror(errno));
      return;
    }
    // Noting the target lets a link deeper in the tree that leads back to it be recognised. The
    // result is ignored, so a target is walked even if it was noted before.
    if (options_.followLinks) scannedDirs_.emplace(st.st_dev, st.st_ino);
    ScanDirectory(fd, 0);
    close(fd);
  } else if (S_ISREG(st.st_mode)) {
    if (options_.TypeSelected(abs_.c_str())) ScanRegular(AT_FDCWD, abs_.c_str(), true);
  } else {
    report_.Verdict(0, ReportPath(), kSkipped);
  }
}

// Collects one directory's entries and sorts them by byte value. The directory is read to its end
// before anything is scanned, which is why all levels can share dents_. Entries hold offsets
// because names may move while it grows. On a read error the entries gathered so far are not
// scanned.
bool Scanner::ReadDirectory(int fd, DirLevel* level) {
  level->names.clear();
  level->entries.clear();
  for (;;) {
    const ssize_t n = getdents64(fd, dents_.data(), dents_.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(dents_.data() + at);
      // Advancing before the test for "." and ".." matters: the continue would otherwise stay on
      // the same record for ever.
      at += d->d_reclen;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      const std::size_t len = std::strlen(name);
      level->entries.push_back({static_cast<std::uint32_t>(level->names.size()), d->d_type});
      level->names.insert(level->names.end(), name, name + len + 1);
    }
  }
  const char* base = level->names.data();
  std::sort(level->entries.begin(), level->entries.end(),
            [base](const DirEntry& a, const DirEntry& b) {
              return std::strcmp(base + a.offset, base + b.offset) < 0;
            });
  return true;
}

void Scanner::ScanDirectory(int fd, std::size_t level) {
  if (levels_.size() <= level) levels_.resize(level + 1);
  // The vector of levels may grow below us; keep the index, not a reference.
  if (!ReadDirectory(fd, &levels_[level])) {
    ++stats_.errors;
    report_.Verdict(0, ReportPath(), kReadError);
    return;
  }
  const std::size_t count = levels_[level].entries.size();
  const std::size_t dirLength = abs_.size();
  for (std::size_t i = 0; i < count && !Stopped(); ++i) {
    const DirEntry entry = levels_[level].entries[i];
    // The pointer stays good while deeper levels are read: growing levels_ moves the inner vectors
    // but not their heap storage, and this level's names are not refilled until its loop has
    // ended.
    const char* name = levels_[level].names.data() + entry.offset;
    // Only "/" has length 1, and it already ends in the slash. After the entry, abs_ is cut back
    // to dirLength for the next name.
    if (abs_.size() != 1) abs_ += '/';
    abs_ += name;
    ScanEntry(fd, name, entry.type, level);
    abs_.resize(dirLength);
    report_.Idle();
  }
}

void Scanner::ScanEntry(int dirfd, const char* name, unsigned char type, std::size_t level) {
  if (abs_.size() >= PATH_MAX) {
    ++stats_.errors;
    report_.Verdict(0, ReportPath(), kTooLongPath);
    return;
  }
  // An exact match is enough here. ScanTarget has already checked the parents of the target, and
  // an excluded directory is never entered, so nothing below it arrives.
  if (Excluded(false)) {
    report_.Verdict(0, ReportPath(), kExcluded);
    return;
  }
  struct stat st;
  // Some file systems do not fill in the entry type. Links are not followed at this step, so that
  // the FollowLinks rule below still sees them.
  if (type == DT_UNKNOWN) {
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ++stats_.errors;
      report_.Verdict(0, ReportPath(), kCannotStat, std::strerror(errno));
      return;
    }
    type = TypeOfMode(st.st_mode);
  }
  bool viaLink = false;
  if (type == DT_LNK) {
    if (!options_.followLinks) return;
    if (fstatat(dirfd, name, &st, 0) != 0) {
      ++stats_.errors;
      report_.Verdict(0, ReportPath(), kCannotStat, std::strerror(errno));
      return;
    }
    type = TypeOfMode(st.st_mode);
    viaLink = true;
  }
  if (type == DT_REG) {
    // The name alone decides under ByType: nothing is opened for a file
    // that is not taken.
    if (options_.TypeSelected(name)) ScanRegular(dirfd, name, viaLink);
    return;
  }
  if (type == DT_DIR) {
    if (!options_.scanSubDirectories) return;
    // st is filled on the viaLink path, and the test order keeps it from being read otherwise.
    // Checking before the open saves a descriptor for links to known directories.
    if (viaLink && scannedDirs_.count({st.st_dev, st.st_ino}) != 0) {
      report_.Verdict(0, ReportPath(), kLinkToScanned);
      return;
    }
    // Without viaLink, O_NOFOLLOW makes the open fail if the directory was replaced by a link
    // after it was listed.
    const int fd =
        openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (viaLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
      ++stats_.errors;
      report_.Verdict(0, ReportPath(), kCannotOpen, std::strerror(errno));
      return;
    }
    // With links followed, plain directories are noted too, so one first reached by a link is not
    // scanned again under its own name, and cycles end.
    if (options_.followLinks && !NoteDirectory(fd)) {
      report_.Verdict(0, ReportPath(), kLinkToScanned);
    } else {
      ScanDirectory(fd, level + 1);
    }
    close(fd);
    return;
  }
  // Devices, pipes and sockets are never opened: reading them could block
  // or have side effects.
  report_.Verdict(0, ReportPath(), kSkipped);
}

bool Scanner::NoteDirectory(int fd) {
  struct stat st;
  // If the identity cannot be read, the directory counts as new and is walked.
  if (fstat(fd, &st) != 0) return true;
  return scannedDirs_.emplace(st.st_dev, st.st_ino).second;
}

void Scanner::ScanRegular(int dirfd, const char* name, bool follow) {
  // O_NONBLOCK keeps the open from hanging if the name has become a pipe since its type was
  // checked, and O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd =
      openat(dirfd, name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    ++stats_.errors;
    report_.Verdict(0, ReportPath(), kCannotOpen, std::strerror(errno));
    return;
  }
  FdSource source(fd, &readBuffer_);
  const ObjectResult result = ScanStream(source, ReportPath(), 0);
  close(fd);
  Conclude(result);
}

}  // namespace standin

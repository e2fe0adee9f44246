/*
 * Walks the targets depth first over an explicit stack of open directories instead of recursion,
 * so that Next can stop at a file and go on from there at its next call. Next takes one entry from
 * the top level, or starts a new target when the stack is empty. StartTarget and Entry return true
 * only with a job filled in; a directory pushed, an object passed over and an error all return
 * false, and the loop goes on.
 */
#include "scan/Walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "names/ReportNames.h"

namespace vtclam {
namespace {

constexpr char kExcluded[] = "ignored because is specified in the ExcludePaths option";
constexpr char kCannotStat[] = "cannot get file attributes with error: ";
constexpr char kCannotOpen[] = "cannot open file with error: ";
constexpr char kSkipped[] = "skipped";
constexpr char kLinkToScanned[] = "ignored because a link to scanned path";
constexpr char kReadError[] = "read error!";
constexpr char kTooLong[] = "got too long pathname during expansion of the path";
// Differs from the DT_ values tested in Entry, so that devices, pipes and sockets fall through to
// the skipped line.
constexpr unsigned char kOther = 255;

unsigned char TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISLNK(mode)) return DT_LNK;
  return kOther;
}

}  // namespace

Walker::Walker(const Settings& settings, std::vector<std::string> targets)
    : settings_(settings), targets_(std::move(targets)) {}

Walker::~Walker() {
  for (Level& level : stack_) close(level.fd);
}

void Walker::Line(std::string& lines, const std::string& absolute, const char* verdict,
                  const char* detail) const {
  vtreport::AppendVerdictLine(lines, 0, std::string_view(absolute).substr(reportOffset_),
                              settings_.recode, verdict, detail ? detail : "");
}

// Records the directory by device and inode and tells whether it was there before. A failed fstat
// counts as not seen.
bool Walker::Seen(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  return !seen_.emplace(st.st_dev, st.st_ino).second;
}

// Takes over `fd` in every case: closedir closes it, or the failure branch does when there is no
// stream.
bool Walker::Enter(int fd, const std::string& path, std::string& lines, long* errors) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    ++*errors;
    close(fd);
    Line(lines, path, kReadError);
    return false;
  }
  Level level;
  // closedir will close `fd`, so the level keeps a duplicate for the later fstatat and openat
  // calls on its entries.
  level.fd = dup(fd);
  level.path = path;
  // readdir returns null both at the end and on an error; only errno, cleared first and read
  // before closedir can change it, tells them apart.
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    level.entries.emplace_back(n, e->d_type);
  }
  const bool failed = errno != 0;
  closedir(dir);
  if (failed || level.fd < 0) {
    ++*errors;
    if (level.fd >= 0) close(level.fd);
    Line(lines, path, kReadError);
    return false;
  }
  std::sort(level.entries.begin(), level.entries.end());
  stack_.push_back(std::move(level));
  return true;
}

bool Walker::StartTarget(const std::string& target, FileJob* job, std::string& lines,
                         long* errors) {
  std::string stripped = target;
  while (stripped.size() > 1 && stripped.back() == '/') stripped.pop_back();
  const std::string absolute = Absolute(stripped);
  // If `docs` becomes `/home/u/docs`, the offset is 12 - 4 = 8 and the report says `docs` again;
  // an absolute target keeps offset 0.
  reportOffset_ = stripped[0] == '/' ? 0 : absolute.size() - stripped.size();
  if (settings_.Excluded(absolute, true)) {
    Line(lines, absolute, kExcluded);
    return false;
  }
  struct stat st;
  // stat follows links, so a target that is itself a link is scanned even when followLinks is off.
  if (stat(absolute.c_str(), &st) != 0) {
    ++*errors;
    Line(lines, absolute, kCannotStat, std::strerror(errno));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    const int fd = open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      ++*errors;
      Line(lines, absolute, kCannotOpen, std::strerror(errno));
      return false;
    }
    // The target's own folder is recorded too, so that a link below it leading back up is not
    // entered.
    if (settings_.followLinks) seen_.emplace(st.st_dev, st.st_ino);
    Enter(fd, absolute, lines, errors);
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    if (!settings_.TypeSelected(absolute)) return false;
    *job = {absolute, reportOffset_, true};
    return true;
  }
  Line(lines, absolute, kSkipped);
  return false;
}

bool Walker::Entry(Level& level, const std::string& name, unsigned char type, FileJob* job,
                   std::string& lines, long* errors) {
  const std::string path = (level.path == "/" ? "" : level.path) + "/" + name;
  if (path.size() >= PATH_MAX) {
    ++*errors;
    Line(lines, path, kTooLong);
    return false;
  }
  if (settings_.Excluded(path, false)) {
    Line(lines, path, kExcluded);
    return false;
  }
  struct stat st;
  if (type == DT_UNKNOWN) {
    if (fstatat(level.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ++*errors;
      Line(lines, path, kCannotStat, std::strerror(errno));
      return false;
    }
    type = TypeOf(st.st_mode);
  }
  bool viaLink = false;
  if (type == DT_LNK) {
    if (!settings_.followLinks) return false;
    if (fstatat(level.fd, name.c_str(), &st, 0) != 0) {
      ++*errors;
      Line(lines, path, kCannotStat, std::strerror(errno));
      return false;
    }
    type = TypeOf(st.st_mode);
    viaLink = true;
  }
  if (type == DT_REG) {
    if (!settings_.TypeSelected(name)) return false;
    *job = {path, reportOffset_, viaLink};
    return true;
  }
  if (type == DT_DIR) {
    if (!settings_.scanSubDirectories) return false;
    // For an entry that was not a link, O_NOFOLLOW makes the open fail if it has become one since
    // the type was read.
    const int fd = openat(level.fd, name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (viaLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
      ++*errors;
      Line(lines, path, kCannotOpen, std::strerror(errno));
      return false;
    }
    // This ends link cycles, and a folder reached by two ways is walked once.
    if (settings_.followLinks && Seen(fd)) {
      close(fd);
      Line(lines, path, kLinkToScanned);
      return false;
    }
    Enter(fd, path, lines, errors);
    return false;
  }
  // Devices, pipes and sockets are never opened: reading them could block
  // or have effects of their own.
  Line(lines, path, kSkipped);
  return false;
}

bool Walker::Next(FileJob* job, std::string& lines, long* errors) {
  for (;;) {
    if (stack_.empty()) {
      if (nextTarget_ >= targets_.size()) return false;
      if (StartTarget(targets_[nextTarget_++], job, lines, errors)) return true;
      continue;
    }
    Level& top = stack_.back();
    if (top.next >= top.entries.size()) {
      close(top.fd);
      stack_.pop_back();
      continue;
    }
    // The position moves on before Entry runs, so that after a subdirectory's level is popped the
    // walk resumes at its next sibling.
    const auto entry = top.entries[top.next++];
    // Entry may push a level; `top` is not used after it.
    if (Entry(top, entry.first, entry.second, job, lines, errors)) return true;
  }
}

}  // namespace vtclam

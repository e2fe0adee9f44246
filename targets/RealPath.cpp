// Written out by hand rather than taken from realpath(3): what the library
// routine leaves in its buffer after a failure is not part of its contract,
// and the results tree depends on exactly that case.
#include "targets/RealPath.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <memory>

namespace {

// The same bound as the system's resolver: deeper chains are loops.
constexpr int kMaxLinks = 40;

// Splits `path` into its non-empty components, in order.
std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  std::string::size_type pos = 0;
  while (pos < path.size()) {
    const std::string::size_type end = path.find('/', pos);
    const std::string::size_type stop = end == std::string::npos ? path.size() : end;
    if (stop > pos) parts.push_back(path.substr(pos, stop - pos));
    pos = stop + 1;
  }
  return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? dir + name : dir + "/" + name;
}

void DropLast(std::string& dir) {
  const std::string::size_type slash = dir.rfind('/');
  dir.erase(slash == 0 ? 1 : slash);
}

bool WorkingDirectory(std::string& out) {
  std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
  if (!cwd) return false;
  out = cwd.get();
  return true;
}

bool ReadLink(const std::string& link, std::string& target) {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = readlink(link.c_str(), &buffer[0], buffer.size());
  if (n < 0 || static_cast<size_t>(n) >= buffer.size()) return false;
  buffer.resize(static_cast<size_t>(n));
  target = buffer;
  return true;
}

}  // namespace

std::string RealPath(const std::string& path) {
  if (path.empty()) return std::string();
  std::string resolved = "/";
  if (path[0] != '/' && !WorkingDirectory(resolved)) return std::string();

  std::deque<std::string> todo = Components(path);
  int links = 0;
  bool atFile = false;  // the last component resolved is no directory
  while (!todo.empty()) {
    const std::string name = todo.front();
    todo.pop_front();
    // Nothing after a file can be examined, "." and ".." included (ENOTDIR).
    if (atFile) return Join(resolved, name);
    if (name == ".") continue;
    if (name == "..") {
      DropLast(resolved);
      continue;
    }
    const std::string next = Join(resolved, name);
    struct stat st;
    if (lstat(next.c_str(), &st) != 0) return next;
    if (S_ISLNK(st.st_mode)) {
      std::string target;
      if (++links > kMaxLinks || !ReadLink(next, target)) return next;
      // The link's own components come before the rest of the path; an
      // absolute target starts again from the root.
      std::deque<std::string> expanded = Components(target);
      todo.insert(todo.begin(), expanded.begin(), expanded.end());
      if (!target.empty() && target[0] == '/') resolved = "/";
      continue;
    }
    // A component after one that is no directory cannot be examined: it
    // gives this one's canonical name, a "/" and that component, as for any
    // name that cannot be examined. A member of an archive so keeps a name
    // of its own.
    atFile = !S_ISDIR(st.st_mode);
    resolved = next;
  }
  return resolved;
}

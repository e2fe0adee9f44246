#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace AtomicFile {

namespace {

std::string DirectoryOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}

// The proxy password lives in these files: owner only, whatever the umask.
constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;

}  // namespace

std::string ResolveLinks(const std::string& name) {
  std::string path = name;
  // Follow a chain of links by hand, so that a dangling final link still
  // names the file to create.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    std::string next(target.data(), static_cast<std::size_t>(n));
    path = (next[0] == '/') ? next : DirectoryOf(path) + next;
  }
  // A loop of links names no file: writing must not replace one of them.
  return std::string();
}

bool Replace(const std::string& name, const std::function<void(std::ofstream&)>& write) {
  if (name.empty()) {
    errno = ENOENT;
    return false;
  }
  const std::string target = ResolveLinks(name);
  if (target.empty()) {
    errno = ELOOP;
    return false;
  }
  std::string temp = target + ".XXXXXX";
  std::vector<char> templ(temp.begin(), temp.end());
  templ.push_back('\0');
  int fd = mkstemp(templ.data());
  if (fd < 0) return false;
  temp.assign(templ.data());
  fchmod(fd, kPrivateMode);

  // The first step that fails says why; the clean-up after it must not
  // change that.
  int error = 0;
  auto failed = [&error] {
    if (error == 0) error = errno ? errno : EIO;
    return false;
  };
  bool ok = true;
  {
    errno = 0;
    std::ofstream out(temp, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) {
      ok = failed();
    } else {
      write(out);
      out.flush();
      ok = out.good() || failed();
      out.close();
      ok = (ok && !out.fail()) || failed();
    }
  }
  if (ok && fsync(fd) != 0) ok = failed();
  if (close(fd) != 0 && ok) ok = failed();
  if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = failed();
  if (!ok) {
    unlink(temp.c_str());
    errno = error;
  }
  return ok;
}

}  // namespace AtomicFile

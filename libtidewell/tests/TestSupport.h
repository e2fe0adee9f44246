// Small helpers shared by the library's tests: a scratch directory, reading
// a file whole, and waiting on a condition with a deadline.
#ifndef TIDEWELL_TESTS_TESTSUPPORT_H
#define TIDEWELL_TESTS_TESTSUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace tidewell_test {

// A fresh directory removed again with the object.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/tidewell-test.XXXXXX";
    if (mkdtemp(templ.data())) path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !path_.empty(); }
  // The path of name inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The same, single-quoted for a shell command line (our names hold no quote).
  std::string quoted(const std::string& name) const { return "'" + file(name) + "'"; }

 private:
  std::string path_;
};

inline bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The size of a file, or -1 when it does not exist.
inline long long file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Polls cond until it holds or the deadline passes; true when it held.
inline bool wait_for(const std::function<bool()>& cond,
                     std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return cond();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace tidewell_test

#endif  // TIDEWELL_TESTS_TESTSUPPORT_H

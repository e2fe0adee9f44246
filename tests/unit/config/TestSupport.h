// Small helpers shared by the configuration and workspace tests: private
// temporary folders, whole-file reads and writes, scoped environment and
// umask changes, and child processes for what must not run in the test
// process itself (dropped privileges, resource limits, the shell).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vt_test {

// A fresh folder under /tmp, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Removes a tree without following links; missing paths are fine.
void RemoveTree(const std::string& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644);
bool Exists(const std::string& path);             // lstat succeeds
bool IsSymlink(const std::string& path);          // lstat says link
std::string LinkTarget(const std::string& path);  // "" when not a link
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& dir);
// The lines of a text, without their line feeds (a final line feed does
// not open an empty last line).
std::vector<std::string> SplitLines(const std::string& text);

// Sets (or, with a null value, unsets) an environment variable for the
// lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// Exit status of a child that could not give up root's right to ignore
// file permissions.
constexpr int kCannotDropPrivileges = 77;

// Runs fn in a forked child whose file permissions are enforced (root
// becomes nobody first) and returns fn's result as the child's exit
// status, or -1 when the child did not exit normally. The folders the
// child uses must be reachable by others (see MakeReachable).
int RunWithPermissionsEnforced(const std::function<int()>& fn);

// Makes a folder readable, writable and traversable by everybody, for a
// child that runs as another user (a TempDir sits right in /tmp, which
// everybody can traverse).
void MakeReachable(const std::string& dir);

// Runs fn in a forked child and returns its result as the exit status, or
// -1 when the child did not exit normally.
int RunInChild(const std::function<int()>& fn);

// Runs `command` through /bin/sh -c in `cwd`, with `input` on its standard
// input; returns the shell's exit status, or -1.
int RunShell(const std::string& command, const std::string& input, const std::string& cwd);

// The absolute name of a test fixture file.
std::string FixturePath(const std::string& name);

}  // namespace vt_test

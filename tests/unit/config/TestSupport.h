// Small helpers shared by the configuration and workspace tests: private
// temporary folders, whole-file reads and writes, scoped environment and
// umask changes, and child processes for what must not run in the test
// process itself (dropped privileges, resource limits, the shell).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace vt_test {

using testsupport::Exists;
using testsupport::LinkTarget;
using testsupport::ListDir;
using testsupport::ReadFile;
using testsupport::RemoveTree;
using testsupport::SplitLines;
using testsupport::TempDir;

// These tests give every file they write a mode of their choice, whatever
// the umask, and a file they cannot write is an error of the test itself:
// it throws.
void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644);
bool IsSymlink(const std::string& path);  // lstat says link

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

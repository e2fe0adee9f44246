// Where a run keeps libclamav's temporary files: its own folder, mode
// 0700, in the first usable place of $XDG_RUNTIME_DIR (only when private
// and ours), the shared-memory folder, TempPath and the last resort; gone
// with all it holds at the end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "scan/TempDir.h"
#include "tests/support/Files.h"

namespace vtclam {
namespace {

// Restores $XDG_RUNTIME_DIR as the test found it.
class RuntimeVariable {
 public:
  RuntimeVariable() {
    // The value is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv.
    if (const char* v = getenv("XDG_RUNTIME_DIR")) saved_ = v;
  }
  // Being a destructor, this also runs when a failed ASSERT leaves the test early, so later tests
  // see the old environment.
  ~RuntimeVariable() {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  // An empty value unsets the variable, so a test cannot use this to set it to an empty string.
  void Set(const std::string& value) {
    if (value.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
  }

 private:
  // No value means the variable was unset, which differs from set but empty.
  std::optional<std::string> saved_;
};

// The values index the bases array in the first test, so both must keep the same order.
enum Place { kNone, kRuntime, kShared, kConfigured, kLast };

struct Case {
  const char* what;
  const char* runtime;     // "private", "shared" (0755), "file", "" (unset)
  bool sharedMemory;       // usable
  const char* configured;  // "usable", "missing", "relative"
  bool lastResort;         // usable
  Place expected;
};

constexpr Case kCases[] = {
    {"runtime folder first", "private", true, "usable", true, kRuntime},
    {"a runtime folder others may enter is passed over", "shared", true, "usable", true, kShared},
    {"a runtime variable naming a file is passed over", "file", true, "usable", true, kShared},
    {"no runtime folder: shared memory", "", true, "usable", true, kShared},
    {"TempPath when neither is usable", "", false, "usable", true, kConfigured},
    {"TempPath after a runtime folder others may enter", "shared", false, "usable", true,
     kConfigured},
    {"the last resort when TempPath is missing", "", false, "missing", true, kLast},
    {"a relative TempPath is no place", "", false, "relative", true, kLast},
    {"nowhere at all", "", false, "missing", false, kNone},
};

// mkdir's mode is reduced by the umask; the chmod then sets exactly the bits asked for, such as
// 01777.
bool Folder(const std::string& path, mode_t mode) {
  return mkdir(path.c_str(), mode) == 0 && chmod(path.c_str(), mode) == 0;
}

// Creates only the places the case calls usable. The others do not exist at all, except a runtime
// path that is a plain file or a folder with mode 0755.
bool MakePlaces(const Case& c, const std::string& runtime, const std::string& shared,
                const std::string& configured, const std::string& last) {
  const std::string mode = c.runtime;
  bool ok = true;
  if (mode == "private" || mode == "shared") ok = Folder(runtime, mode == "private" ? 0700 : 0755);
  if (mode == "file") ok = ok && testsupport::WriteFile(runtime, "x");
  if (c.sharedMemory) ok = ok && Folder(shared, 01777);
  if (std::string(c.configured) == "usable") ok = ok && Folder(configured, 0700);
  if (c.lastResort) ok = ok && Folder(last, 01777);
  return ok;
}

TEST(TempDirTest, TheFirstUsablePlaceHoldsAPrivateFolder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir root;
    const std::string runtime = root / "runtime";
    const std::string shared = root / "shm";
    const std::string configured = root / "temp";
    const std::string last = root / "tmp";
    const std::string runtimeMode = c.runtime;
    ASSERT_TRUE(MakePlaces(c, runtime, shared, configured, last));
    RuntimeVariable variable;
    variable.Set(runtimeMode.empty() ? "" : runtime);

    // The list holds the shared-memory folder and the last resort, in that order; the configured
    // path comes separately through Make and ranks between them.
    TempDir dir({shared, last});
    const std::string given = std::string(c.configured) == "relative" ? "temp" : configured;
    const bool made = dir.Make(given);
    ASSERT_EQ(made, c.expected != kNone);
    if (!made) {
      EXPECT_TRUE(dir.Path().empty());
      continue;
    }
    // The empty first entry fills the slot of kNone, which never gets this far. For kShared, index
    // 2 gives the shm folder.
    const std::string bases[] = {"", runtime, shared, configured, last};
    const std::string& base = bases[c.expected];
    const std::string& path = dir.Path();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The rest of the name is left open.
    ASSERT_EQ(path.rfind(base + "/vantor-clamav.", 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 07777 takes in the sticky and set-id bits too, so a bit inherited from the base
    // folder would show.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // What libclamav leaves in it goes with it.
    ASSERT_EQ(mkdir((path + "/member").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(path + "/member/unpacked.bin", "bytes"));
    ASSERT_TRUE(testsupport::WriteFile(path + "/scratch", "bytes"));
    // The folder is not empty at this point, so Remove has to clear the nested folder and its file
    // first.
    dir.Remove();
    EXPECT_FALSE(testsupport::Exists(path));
    EXPECT_TRUE(dir.Path().empty());
  }
}

TEST(TempDirTest, TheFolderGoesWhenTheRunDoes) {
  testsupport::TempDir root;
  RuntimeVariable variable;
  variable.Set(root.path());
  std::string path;
  {
    // Neither listed folder exists and Make gets no path, so the runtime folder is the only place
    // left.
    TempDir dir({root / "none", root / "none"});
    ASSERT_TRUE(dir.Make(""));
    // The path is copied out because dir is destroyed at the end of the block, and its destructor
    // is what is being tested.
    path = dir.Path();
    ASSERT_TRUE(testsupport::Exists(path));
  }
  EXPECT_FALSE(testsupport::Exists(path));
}

}  // namespace
}  // namespace vtclam

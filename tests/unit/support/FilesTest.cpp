/*
 * Exercises the temporary-folder and file helpers against the real file system. The removal tests
 * mostly follow one pattern: the path is copied to a string outside an inner scope, something hard
 * to remove is built inside it, the scope's end destroys the TempDir, and Exists then tells
 * whether anything stayed behind. The other tests write, read, list and split, with a TempDir as
 * working area where they need one. Checks that need root rights or file attributes are skipped or
 * cut short where these are not to be had.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace {

using testsupport::Exists;
using testsupport::ListDir;
using testsupport::ReadFile;
using testsupport::RemoveTree;
using testsupport::SplitLines;
using testsupport::TempDir;
using testsupport::WriteFile;

// Uses lstat, so a link reports itself and not its target. A failed lstat gives 0, which is also
// the mode of a closed-up file, so compare only with modes other than 0.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Sets `flag` on a file; false where the file system or our rights do not
// allow it.
bool SetFlag(const std::string& path, int flag) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool on = false;
  // FS_IOC_SETFLAGS replaces the whole set, so the present flags are read first and kept.
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= flag;
    on = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return on;
}

TEST(TempDirTest, IsAPrivateFreshFolderInTmp) {
  TempDir a;
  TempDir b("vt-support-test");
  for (const TempDir* dir : {&a, &b}) {
    // With position 0, rfind can match only at the start: 0 means the prefix is there, npos that
    // it is not.
    EXPECT_EQ(dir->path().rfind("/tmp/", 0), 0u) << dir->path();
    EXPECT_NE(dir->path().back(), '/');
    EXPECT_EQ(ModeOf(dir->path()), 0700u);
    EXPECT_TRUE(ListDir(dir->path()).empty());
  }
  EXPECT_NE(a.path(), b.path());
  EXPECT_EQ(b.path().rfind("/tmp/vt-support-test.", 0), 0u) << b.path();
  EXPECT_EQ(a / "x", a.path() + "/x");
}

TEST(TempDirTest, CanBeOpenToOthers) {
  TempDir dir("vt-support-test", 0755);
  // The comparison is exact: a umask of 077 must not narrow the folder to 0700.
  EXPECT_EQ(ModeOf(dir.path()), 0755u);
}

// Makes a tree with folders and files a test closed up, lets its TempDir
// go and returns 0 when nothing is left, else the step that failed.
int ClosedUpTreeIsLeft() {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    if (mkdir((dir / "shut").c_str(), 0700) != 0) return 1;
    if (mkdir((dir / "shut/inner").c_str(), 0700) != 0) return 2;
    if (!WriteFile(dir / "shut/inner/file", "x")) return 3;
    // The inner folder is closed first: once "shut" has mode 0, an ordinary user can no longer
    // reach "shut/inner".
    if (chmod((dir / "shut/inner").c_str(), 0) != 0) return 4;
    if (chmod((dir / "shut").c_str(), 0) != 0) return 5;
    if (mkdir((dir / "readonly").c_str(), 0700) != 0) return 6;
    if (!WriteFile(dir / "readonly/file", "x")) return 7;
    if (chmod((dir / "readonly/file").c_str(), 0) != 0) return 8;
    // Removing an entry takes write permission on its folder, which 0500 withholds; the mode 0 of
    // the file itself does not matter for that.
    if (chmod((dir / "readonly").c_str(), 0500) != 0) return 9;
    if (symlink("/nonexistent/at/all", (dir / "dangling").c_str()) != 0) return 10;
    // Opening a FIFO for reading can block until a writer comes, so removal must not open it like
    // a plain file.
    if (mkfifo((dir / "fifo").c_str(), 0600) != 0) return 11;
  }
  // 12 lies beyond the numbers of the setup steps, so the child's exit status can tell the two
  // kinds of failure apart.
  return Exists(path) ? 12 : 0;
}

TEST(TempDirTest, GoesWithWhatATestClosedUp) {
  EXPECT_EQ(ClosedUpTreeIsLeft(), 0);
  // Root may remove what it cannot read anyway; the folders must be opened
  // up for a user whose permissions apply.
  if (geteuid() != 0) return;
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves by _exit on both ways out, so it neither returns into the test runner nor
  // runs its exit handlers.
  if (child == 0) {
    const gid_t nogroup = 65534;
    // Groups go before the user: after setuid the process has no right left to change them. 77 is
    // none of the results 0 to 12.
    if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(65534) != 0) _exit(77);
    _exit(ClosedUpTreeIsLeft());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TempDirTest, TakesNothingOutsideAlongThroughLinks) {
  TempDir outside;
  ASSERT_EQ(mkdir((outside / "kept").c_str(), 0700), 0);
  ASSERT_TRUE(WriteFile(outside / "kept/file", "keep"));
  // Mode 0500 is a marker: removal that followed the link and opened the folder up would leave a
  // different mode behind.
  ASSERT_EQ(chmod((outside / "kept").c_str(), 0500), 0);
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    ASSERT_EQ(symlink((outside / "kept").c_str(), (dir / "folder-link").c_str()), 0);
    ASSERT_EQ(symlink((outside / "kept/file").c_str(), (dir / "file-link").c_str()), 0);
  }
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(ReadFile(outside / "kept/file"), "keep");
  // Not even opened up: the link's target keeps its mode.
  EXPECT_EQ(ModeOf(outside / "kept"), 0500u);

  // A link given itself is removed as a link.
  ASSERT_EQ(symlink((outside / "kept").c_str(), (outside / "link").c_str()), 0);
  RemoveTree(outside / "link");
  EXPECT_FALSE(Exists(outside / "link"));
  EXPECT_EQ(ReadFile(outside / "kept/file"), "keep");
}

TEST(TempDirTest, GoesWithATreeDeeperThanAPathMayBeLong) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    const std::string name(60, 'd');
    // Descends by descriptors, because a path longer than PATH_MAX is refused by mkdir and open.
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::size_t length = dir.path().size();
    // Each round adds 61 characters, 60 for the name and one for the slash; with a PATH_MAX of
    // 4096 that makes about 69 levels.
    while (length <= PATH_MAX + 100) {
      ASSERT_EQ(mkdirat(fd, name.c_str(), 0700), 0);
      const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // Closed before the assertion, so a failed openat does not leak the parent's descriptor.
      close(fd);
      ASSERT_GE(next, 0);
      fd = next;
      length += name.size() + 1;
    }
    const int file = openat(fd, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(file, 0);
    if (file >= 0) close(file);
    close(fd);
  }
  EXPECT_FALSE(Exists(path));
}

TEST(TempDirTest, GoesWithFilesNotEvenRootMayRemove) {
  std::string path;
  bool any = false;
  {
    TempDir dir;
    path = dir.path();
    ASSERT_TRUE(WriteFile(dir / "immutable", "x"));
    ASSERT_TRUE(WriteFile(dir / "append-only", "x"));
    ASSERT_EQ(mkdir((dir / "frozen").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(dir / "frozen/inside", "x"));
    any = SetFlag(dir / "immutable", FS_IMMUTABLE_FL);
    // SetFlag stands left of the ||, so it is called even when an earlier flag was already set.
    any = SetFlag(dir / "append-only", FS_APPEND_FL) || any;
    // The folder is frozen last, since an immutable folder takes no new entries.
    any = SetFlag(dir / "frozen", FS_IMMUTABLE_FL) || any;
  }
  EXPECT_FALSE(Exists(path));
  if (!any) GTEST_SKIP() << "no immutable or append-only attribute here";
}

TEST(FilesTest, WriteAndReadAreByteForByte) {
  TempDir dir;
  // The length is given because the text holds a NUL; without it the string would end after "a".
  const std::string bytes("a\0b\r\n\xff", 6);
  // The longer text comes first, so a write that did not truncate would leave its tail behind.
  ASSERT_TRUE(WriteFile(dir / "f", "a much longer text that is replaced"));
  ASSERT_TRUE(WriteFile(dir / "f", bytes));
  EXPECT_EQ(ReadFile(dir / "f"), bytes);
  ASSERT_TRUE(WriteFile(dir / "empty", ""));
  EXPECT_TRUE(Exists(dir / "empty"));
  EXPECT_EQ(ReadFile(dir / "empty"), "");
}

TEST(FilesTest, SayWhenTheyCannot) {
  TempDir dir;
  EXPECT_FALSE(WriteFile(dir / "missing/f", "x"));
  EXPECT_FALSE(WriteFile(dir.path(), "x"));
  EXPECT_FALSE(Exists(dir / "missing"));
  // An empty string stands for failure as well as for an empty file; only Exists tells them apart.
  EXPECT_EQ(ReadFile(dir / "missing"), "");
  EXPECT_EQ(ReadFile(dir.path()), "");
  EXPECT_TRUE(ListDir(dir / "missing").empty());
  if (access("/dev/full", W_OK) == 0) {
    // A write that fails only when the data is flushed.
    EXPECT_FALSE(WriteFile("/dev/full", "x"));
  }
}

TEST(FilesTest, ListDirIsSortedAndHasNoDotEntries) {
  TempDir dir;
  for (const char* name : {"b", ".hidden", "a", "B"}) ASSERT_TRUE(WriteFile(dir / name, ""));
  ASSERT_EQ(mkdir((dir / "c").c_str(), 0700), 0);
  // The order is by byte value, so "B" comes before "a" whatever the locale.
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{".hidden", "B", "a", "b", "c"}));
}

// A line feed ends a line and does not begin another: "a\n" is one line, "\n" one empty line and
// "" none. A carriage return stays part of its line.
TEST(FilesTest, SplitLines) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb\n\n", {"a\r", "b", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << '"' << c.text << '"';
}

}  // namespace

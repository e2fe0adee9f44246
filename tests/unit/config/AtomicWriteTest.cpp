// Saving never loses the previous settings file: a new file is written
// beside the target and renamed over it, private to its owner; a settings
// file that is a symbolic link stays one; a failed save says so and leaves
// neither a changed file nor a temporary one behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "config/ConfHolder.h"

namespace {

using vt_test::Exists;
using vt_test::IsSymlink;
using vt_test::LinkTarget;
using vt_test::ListDir;
using vt_test::ReadFile;
using vt_test::TempDir;
using vt_test::WriteFile;

const char kOld[] = "old settings, keep me\n";

// Follows links and drops the file type bits, leaving the permissions with the setuid, setgid and
// sticky bits.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Saves the same settings to a plain new file in a folder of its own and returns the text. Both
// sides of a comparison thus come from CreateIniFile, so it shows that the target was completely
// replaced, not that the text itself is right.
std::string Expected(ConfHolder& conf) {
  TempDir dir;
  EXPECT_TRUE(conf.CreateIniFile(dir / "ref.ini", ConfHolder::PartAll));
  return ReadFile(dir / "ref.ini");
}

TEST(AtomicWrite, NewFileIsPrivateWhateverTheUmask) {
  // A umask of 0 takes no bits away, so the 0600 below has to come from the save itself.
  vt_test::ScopedUmask open(0);
  TempDir dir;
  ConfHolder conf;
  ASSERT_TRUE(conf.CreateIniFile(dir / "new.ini", ConfHolder::PartAll));
  EXPECT_EQ(ModeOf(dir / "new.ini"), 0600u);
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"new.ini"}));
}

TEST(AtomicWrite, ReplacesTheOldFileAndMakesItPrivate) {
  TempDir dir;
  const std::string file = dir / "vantor.ini";
  // Starts with a mode open to everybody, so that 0600 afterwards shows the old file's mode is not
  // carried over.
  WriteFile(file, kOld, 0666);
  ConfHolder conf;
  conf.SetValueI("ScanPriority", -3);
  ASSERT_TRUE(conf.CreateIniFile(file, ConfHolder::PartAll));
  EXPECT_EQ(ReadFile(file), Expected(conf));
  // Checks the text directly, since Expected uses the same writer. The line feeds on both sides
  // pin the whole line: "-30" would not match.
  EXPECT_NE(ReadFile(file).find("\nScanPriority = -3\n"), std::string::npos);
  EXPECT_EQ(ModeOf(file), 0600u);
  // The only name left is the target's, so the temporary file is gone.
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"vantor.ini"}));
}

TEST(AtomicWrite, ReplacementIsANewFile) {
  // A reader that still has the old file open keeps reading the old text.
  TempDir dir;
  const std::string file = dir / "vantor.ini";
  WriteFile(file, kOld);
  struct stat before;
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  ConfHolder conf;
  ASSERT_TRUE(conf.CreateIniFile(file, ConfHolder::PartAll));
  struct stat after;
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  // Rewriting in place would keep the inode number. With a rename, the old file still holds its
  // number while the new one is created, so the two differ.
  EXPECT_NE(before.st_ino, after.st_ino);
}

TEST(AtomicWrite, SymbolicLinkStaysALink) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "real").c_str(), 0700), 0);
  const std::string target = dir / "real/settings.ini";
  WriteFile(target, kOld);
  const std::string link = dir / "vantor.ini";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ConfHolder conf;
  ASSERT_TRUE(conf.CreateIniFile(link, ConfHolder::PartAll));
  EXPECT_TRUE(IsSymlink(link));
  EXPECT_EQ(LinkTarget(link), target);
  EXPECT_EQ(ReadFile(target), Expected(conf));
  // The new file went beside the link's target, not beside the link.
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"real", "vantor.ini"}));
  EXPECT_EQ(ListDir(dir / "real"), (std::vector<std::string>{"settings.ini"}));
}

// Each link has to be resolved against the folder it lies in, not the working directory or the
// folder of the first link. From the test folder, "a/middle" leads into a/, and from there
// "../b/final.ini" leads to b/final.ini; taken from the test folder, that second step would end up
// outside it.
TEST(AtomicWrite, RelativeLinksAndChainsOfLinks) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / "b").c_str(), 0700), 0);
  WriteFile(dir / "b/final.ini", kOld);
  // a/middle -> ../b/final.ini (relative to a/), top -> a/middle (relative)
  ASSERT_EQ(symlink("../b/final.ini", (dir / "a/middle").c_str()), 0);
  ASSERT_EQ(symlink("a/middle", (dir / "top").c_str()), 0);
  ConfHolder conf;
  ASSERT_TRUE(conf.CreateIniFile(dir / "top", ConfHolder::PartAll));
  EXPECT_EQ(LinkTarget(dir / "top"), "a/middle");
  EXPECT_EQ(LinkTarget(dir / "a/middle"), "../b/final.ini");
  EXPECT_EQ(ReadFile(dir / "b/final.ini"), Expected(conf));
  EXPECT_EQ(ListDir(dir / "b"), (std::vector<std::string>{"final.ini"}));
}

// The final target does not exist yet, so the link must be resolved without requiring that it
// does, and the save then creates made.ini rather than replacing the link.
TEST(AtomicWrite, DanglingLinkGetsItsTargetCreated) {
  TempDir dir;
  const std::string link = dir / "vantor.ini";
  ASSERT_EQ(symlink((dir / "made.ini").c_str(), link.c_str()), 0);
  ConfHolder conf;
  ASSERT_TRUE(conf.CreateIniFile(link, ConfHolder::PartAll));
  EXPECT_TRUE(IsSymlink(link));
  EXPECT_EQ(ReadFile(dir / "made.ini"), Expected(conf));
}

// Links that lead back to themselves name no file: a save fails and every
// link stays as it was, with nothing written beside them.
TEST(AtomicWrite, LoopOfLinksFailsAndKeepsTheLinks) {
  TempDir dir;
  const std::string self = dir / "self.ini";
  // Two shapes of loop: a link naming itself, and a pair naming each other, one by absolute and
  // one by relative target.
  ASSERT_EQ(symlink("self.ini", self.c_str()), 0);
  ASSERT_EQ(symlink((dir / "b.ini").c_str(), (dir / "a.ini").c_str()), 0);
  ASSERT_EQ(symlink("a.ini", (dir / "b.ini").c_str()), 0);
  ConfHolder conf;
  for (const std::string& name : {self, dir / "a.ini", dir / "b.ini"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(conf.CreateIniFile(name, ConfHolder::PartAll));
  }
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"a.ini", "b.ini", "self.ini"}));
  // Reading the targets back shows that no link was replaced by a regular file or pointed
  // elsewhere.
  EXPECT_EQ(LinkTarget(self), "self.ini");
  EXPECT_EQ(LinkTarget(dir / "a.ini"), dir / "b.ini");
  EXPECT_EQ(LinkTarget(dir / "b.ini"), "a.ini");
}

TEST(AtomicWrite, MissingFolderFails) {
  TempDir dir;
  ConfHolder conf;
  EXPECT_FALSE(conf.CreateIniFile(dir / "no/such/folder/vantor.ini", ConfHolder::PartAll));
  // An empty name has to be refused as well.
  EXPECT_FALSE(conf.CreateIniFile("", ConfHolder::PartAll));
  // Still empty: the failed save did not create even the first of the missing folders.
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

TEST(AtomicWrite, TargetThatIsAFolderFailsAndLeavesNothingBehind) {
  TempDir dir;
  const std::string folder = dir / "vantor.ini";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // A file inside shows that the folder was neither emptied nor removed to make room; a regular
  // file cannot be renamed over a folder.
  WriteFile(folder + "/inside", kOld);
  ConfHolder conf;
  EXPECT_FALSE(conf.CreateIniFile(folder, ConfHolder::PartAll));
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"vantor.ini"}));
  EXPECT_EQ(ListDir(folder), (std::vector<std::string>{"inside"}));
  EXPECT_EQ(ReadFile(folder + "/inside"), kOld);
}

TEST(AtomicWrite, WriteErrorFailsAndKeepsTheOldFile) {
  TempDir dir;
  const std::string file = dir / "vantor.ini";
  WriteFile(file, kOld);
  // In a child: a file size limit far below a settings file makes the
  // writes fail part way.
  const int status = vt_test::RunInChild([&file]() -> int {
    // By default SIGXFSZ kills the process when the limit is exceeded; ignored, it lets the write
    // fail with EFBIG, which the save can report.
    signal(SIGXFSZ, SIG_IGN);
    // 512 bytes as both soft and hard limit. An unprivileged process cannot raise a hard limit
    // again, one more reason to do this in a child.
    struct rlimit limit = {512, 512};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    ConfHolder conf;
    // Exit codes are turned round: 0 means that the save failed, as it should.
    return conf.CreateIniFile(file, ConfHolder::PartAll) ? 1 : 0;
  });
  EXPECT_EQ(status, 0) << "1: the save reported success, 2: no limit";
  EXPECT_EQ(ReadFile(file), kOld);
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"vantor.ini"}));
}

TEST(AtomicWrite, FolderWithoutWriteRightFailsAndKeepsTheOldFile) {
  TempDir dir;
  const std::string locked = dir / "locked";
  // With 0755 only the owner may create or rename files in the folder; others can still enter and
  // list it.
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  const std::string file = locked + "/vantor.ini";
  // The file itself is writable by everybody, so overwriting it in place could work. The expected
  // failure thus also shows that the save does not fall back to that when it cannot create a file
  // beside the target.
  WriteFile(file, kOld, 0666);
  vt_test::MakeReachable(dir.path());
  const int status = vt_test::RunWithPermissionsEnforced([&file]() -> int {
    ConfHolder conf;
    return conf.CreateIniFile(file, ConfHolder::PartAll) ? 1 : 0;
  });
  // Root is not held back by permission bits, so without giving up root the result would say
  // nothing.
  if (status == vt_test::kCannotDropPrivileges) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(status, 0) << "the save reported success";
  EXPECT_EQ(ReadFile(file), kOld);
  // Neither a temporary file nor a renamed one was left in the locked folder.
  EXPECT_EQ(ListDir(locked), (std::vector<std::string>{"vantor.ini"}));
}

}  // namespace

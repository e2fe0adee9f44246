// The per-user tree and its links, on a temporary home with temporary
// system folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "TestSupport.h"
#include "config/ConfHolder.h"
#include "workspace/VtFileStruct.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using vt_test::Exists;
using vt_test::IsSymlink;
using vt_test::LinkTarget;
using vt_test::ListDir;
using vt_test::ReadFile;
using vt_test::TempDir;
using vt_test::WriteFile;
using Names = std::vector<std::string>;

// Runs VtFileStruct's building of the per-user tree against real temporary folders and looks at
// the result with lstat and readlink style helpers. The fixture points HOME and the main
// configuration at those folders; a test then fills the source folders, calls Make() and checks
// folders, links and the text printed on standard error. Several tests call Make() twice, because
// what a second run keeps, removes or replaces matters as much as the first build. Others call the
// linking and clean-up functions directly on folders of their own. HOME and the configuration are
// shared by the whole process, so the fixture sets them afresh for each test.
const char kLinkError[] = "CopyMaskFilesToDir: symlink error:: ";

// Uses lstat, so a link to a folder does not pass for a folder.
bool IsDir(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Uses lstat as well: a link to a regular file is not taken for the file itself, which is how a
// kept user file is told from a link put in its place.
bool IsRegular(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Moves a file's modification time; its status-change time stays "now".
void SetMtime(const std::string& path, time_t when) {
  // utimes takes the access time first and the modification time second; both are set to the same
  // moment.
  struct timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

// A fresh home with a main configuration built for it, and system folders
// of bases and engine files that the main configuration names as sources.
class Workspace : public testing::Test {
 protected:
  Workspace() {
    // HOME must be set before the new ConfHolder is built, because the configuration takes its
    // folders from it. Assigning a new object also drops whatever an earlier test had set.
    setenv("HOME", home_.path().c_str(), 1);
    getMainConf() = ConfHolder();
    base_ = home_.path() + "/.vantor/";
    bases_ = system_ / "bases";
    lib_ = system_ / "lib";
    mkdir(bases_.c_str(), 0755);
    mkdir(lib_.c_str(), 0755);
    ConfHolder& conf = getMainConf();
    // Two masks, as matching is case-sensitive: neither "*.vdb" nor "*.VDB" takes a name such as
    // "d.Vdb".
    conf.GetValueV("GUI_OrigVirusBase") = {bases_ + "/*.vdb", bases_ + "/*.VDB"};
    conf.SetValueS("GUI_OrigLibDll", lib_ + "/*.dll");
    conf.SetValueS("GUI_OrigLibVtl", lib_ + "/*.vtl");
    conf.SetValueS("GUI_OrigVrl", bases_ + "/*.vrl");
  }

  std::string LocalBases() const { return base_ + "local-bases"; }
  std::string LocalLib() const { return base_ + "local-lib"; }

  // Runs the whole build and returns what it printed on standard error.
  std::string Make() {
    // GoogleTest allows one capture of standard error at a time, so Make() must not be called
    // while a test has its own capture open.
    CaptureStderr();
    VtFileStruct::MakeMyDirStruct();
    return GetCapturedStderr();
  }

  TempDir home_;
  TempDir system_;
  std::string base_, bases_, lib_;
};

TEST_F(Workspace, FirstRunOnAnEmptyHome) {
  // Every file holds its own name, so reading through a link shows which source it reaches. The
  // last four names match none of the masks.
  for (const char* name : {"a.vdb", "B.VDB", "c.vrl", "d.Vdb", "e.txt", "f.vdbx", "vdb"})
    WriteFile(bases_ + "/" + name, name);
  for (const char* name : {"vantor32.dll", "english.vtl", "readme", "x.DLL"})
    WriteFile(lib_ + "/" + name, name);
  // With an empty umask the folders show the mode they were asked for, 0774, unreduced.
  vt_test::ScopedUmask mask(0);
  EXPECT_EQ(Make(), "");
  for (const char* sub : {"", "temp", "local-bases", "logs", "update", "local-lib"}) {
    const std::string dir = base_ + sub;
    ASSERT_TRUE(IsDir(dir)) << dir;
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0774u) << dir;
  }
  // The expected names stand in byte order, capitals before small letters.
  EXPECT_EQ(ListDir(LocalBases()), (Names{"B.VDB", "a.vdb", "c.vrl"}));
  EXPECT_EQ(ListDir(LocalLib()), (Names{"english.vtl", "vantor32.dll"}));
  for (const char* name : {"B.VDB", "a.vdb", "c.vrl"}) {
    const std::string link = LocalBases() + "/" + name;
    EXPECT_TRUE(IsSymlink(link)) << link;
    EXPECT_EQ(LinkTarget(link), bases_ + "/" + name);
    EXPECT_EQ(ReadFile(link), name);
  }
  EXPECT_EQ(LinkTarget(LocalLib() + "/vantor32.dll"), lib_ + "/vantor32.dll");
  EXPECT_EQ(LinkTarget(LocalLib() + "/english.vtl"), lib_ + "/english.vtl");
  EXPECT_TRUE(ListDir(base_ + "temp").empty());
}

TEST_F(Workspace, UmaskAppliesToTheFolders) {
  vt_test::ScopedUmask mask(022);
  Make();
  struct stat st;
  ASSERT_EQ(stat(base_.c_str(), &st), 0);
  // 0774 with the bits of 022 taken away is 0754.
  EXPECT_EQ(st.st_mode & 07777, 0754u);
}

TEST_F(Workspace, SecondRunChangesNothing) {
  WriteFile(bases_ + "/a.vdb", "a");
  WriteFile(lib_ + "/e.dll", "e");
  ASSERT_EQ(Make(), "");
  struct stat before;
  // lstat gives the inode of the link itself, not of its source. The same number after the second
  // run is the sign that the link was left in place instead of being made again.
  ASSERT_EQ(lstat((LocalBases() + "/a.vdb").c_str(), &before), 0);
  EXPECT_EQ(Make(), "");
  struct stat after;
  ASSERT_EQ(lstat((LocalBases() + "/a.vdb").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ListDir(LocalBases()), (Names{"a.vdb"}));
  EXPECT_EQ(ListDir(LocalLib()), (Names{"e.dll"}));
}

TEST_F(Workspace, ExistingFoldersAreKept) {
  // 0700 differs from the 0774 of a newly made folder, so the last check would show a run that
  // changed the mode of an existing one.
  ASSERT_EQ(mkdir(base_.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((base_ + "logs").c_str(), 0700), 0);
  WriteFile(base_ + "logs/scanner.log", "old log");
  WriteFile(base_ + "vantor.ini", "settings");
  Make();
  EXPECT_EQ(ReadFile(base_ + "logs/scanner.log"), "old log");
  EXPECT_EQ(ReadFile(base_ + "vantor.ini"), "settings");
  struct stat st;
  ASSERT_EQ(stat(base_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(Workspace, FolderNameTakenByAFileIsLeftAlone) {
  ASSERT_EQ(mkdir(base_.c_str(), 0700), 0);
  WriteFile(base_ + "local-bases", "not a folder");
  WriteFile(bases_ + "/a.vdb", "a");
  // Only the start of the message is compared below, by rfind at position 0; a failure here must
  // not keep local-lib from being made.
  const std::string err = Make();
  EXPECT_EQ(ReadFile(base_ + "local-bases"), "not a folder");
  EXPECT_TRUE(IsDir(base_ + "local-lib"));
  // the link cannot go into a file
  EXPECT_EQ(err.rfind(kLinkError, 0), 0u) << err;
}

TEST_F(Workspace, LinkedFolderCountsAsAFolder) {
  ASSERT_EQ(mkdir(base_.c_str(), 0700), 0);
  TempDir elsewhere;
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (base_ + "local-bases").c_str()), 0);
  WriteFile(bases_ + "/a.vdb", "a");
  EXPECT_EQ(Make(), "");
  EXPECT_TRUE(IsSymlink(base_ + "local-bases"));
  // The link was made through local-bases, so it lies in the folder that local-bases points to.
  EXPECT_EQ(LinkTarget(elsewhere / "a.vdb"), bases_ + "/a.vdb");
}

TEST_F(Workspace, DeletedSourceLosesItsLinkAtTheNextRun) {
  WriteFile(bases_ + "/a.vdb", "a");
  WriteFile(bases_ + "/b.vdb", "b");
  WriteFile(lib_ + "/e.dll", "e");
  ASSERT_EQ(Make(), "");
  // Removing the source leaves a dangling link in the user's folder, which the next run has to
  // clear away.
  ASSERT_EQ(unlink((bases_ + "/a.vdb").c_str()), 0);
  ASSERT_EQ(unlink((lib_ + "/e.dll").c_str()), 0);
  EXPECT_EQ(Make(), "");
  EXPECT_EQ(ListDir(LocalBases()), (Names{"b.vdb"}));
  EXPECT_TRUE(ListDir(LocalLib()).empty());
}

TEST_F(Workspace, DanglingLinkInTheWayOfANewSource) {
  ASSERT_EQ(Make(), "");
  const std::string dest = LocalBases() + "/n.vdb";
  ASSERT_EQ(symlink("/nonexistent/n.vdb", dest.c_str()), 0);
  WriteFile(bases_ + "/n.vdb", "n");
  // This run cannot make the link and says so; the dead link goes at its end.
  EXPECT_EQ(Make(), std::string(kLinkError) + "File exists\n");
  EXPECT_FALSE(Exists(dest));
  // The next run makes it.
  EXPECT_EQ(Make(), "");
  EXPECT_EQ(LinkTarget(dest), bases_ + "/n.vdb");
}

TEST_F(Workspace, UsersOwnNewerFileStays) {
  ASSERT_EQ(Make(), "");
  WriteFile(bases_ + "/own.vdb", "system");
  const std::string mine = LocalBases() + "/own.vdb";
  WriteFile(mine, "mine");
  // Moved ahead, not back: utimes leaves the status-change time at the present, and
  // GetFileSizeAndDate takes the later of the two times, so a time in the past would not make a
  // file look older.
  SetMtime(mine, std::time(nullptr) + 1000);
  EXPECT_EQ(Make(), "");
  EXPECT_TRUE(IsRegular(mine));
  EXPECT_EQ(ReadFile(mine), "mine");
}

TEST_F(Workspace, UsersOwnOlderFileIsReplacedByALink) {
  ASSERT_EQ(Make(), "");
  const std::string mine = LocalBases() + "/old.vdb";
  WriteFile(mine, "mine");
  WriteFile(bases_ + "/old.vdb", "system");
  // Here the source is moved ahead, which makes the user's file the older one without touching it.
  SetMtime(bases_ + "/old.vdb", std::time(nullptr) + 1000);
  EXPECT_EQ(Make(), "");
  EXPECT_TRUE(IsSymlink(mine));
  EXPECT_EQ(LinkTarget(mine), bases_ + "/old.vdb");
  EXPECT_EQ(ReadFile(mine), "system");
}

TEST_F(Workspace, OnlyRegularFilesAreLinked) {
  TempDir other;
  WriteFile(other / "real", "real");
  ASSERT_EQ(mkdir((bases_ + "/dir.vdb").c_str(), 0755), 0);
  // The name matches and the link resolves, but to a character device, so it must be passed over
  // like the folder, the dead link and the pipe.
  ASSERT_EQ(symlink("/dev/null", (bases_ + "/null.vdb").c_str()), 0);
  ASSERT_EQ(symlink((other / "gone").c_str(), (bases_ + "/dead.vdb").c_str()), 0);
  ASSERT_EQ(mkfifo((bases_ + "/fifo.vdb").c_str(), 0644), 0);
  ASSERT_EQ(symlink((other / "real").c_str(), (bases_ + "/via.vdb").c_str()), 0);
  EXPECT_EQ(Make(), "");
  // a link to a regular file is a regular file to link; the new link names
  // the source path, not what it points at
  EXPECT_EQ(ListDir(LocalBases()), (Names{"via.vdb"}));
  EXPECT_EQ(LinkTarget(LocalBases() + "/via.vdb"), bases_ + "/via.vdb");
}

TEST_F(Workspace, GlobCharactersOfTheMask) {
  for (const char* name : {"a.vdb", "ab.vdb", "b.vdb", "a.VDB", "x.vdb.bak"})
    WriteFile(bases_ + "/" + name, name);
  TempDir dest;
  // One capture covers both calls. The second mask meets the link to a.vdb that the first one
  // made, and this must not be reported as an error.
  CaptureStderr();
  // "?" stands for exactly one character, so "ab.vdb" is left for the "a*" mask below.
  VtFileStruct::CreatSymLinksForMaskFilesInDir(bases_ + "/?.vdb", dest.path());
  EXPECT_EQ(ListDir(dest.path()), (Names{"a.vdb", "b.vdb"}));
  VtFileStruct::CreatSymLinksForMaskFilesInDir(bases_ + "/a*", dest.path());
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(ListDir(dest.path()), (Names{"a.VDB", "a.vdb", "ab.vdb", "b.vdb"}));
}

TEST_F(Workspace, MaskWithoutAFolderLinksNothing) {
  TempDir cwd;
  // The file does match in the working folder, so an empty result comes from the mask having no
  // folder part, not from a lack of files.
  WriteFile(cwd / "a.vdb", "a");
  TempDir dest;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(cwd.path().c_str()), 0);
  CaptureStderr();
  VtFileStruct::CreatSymLinksForMaskFilesInDir("*.vdb", dest.path());
  VtFileStruct::CreatSymLinksForMaskFilesInDir("a.vdb", dest.path());
  const std::string err = GetCapturedStderr();
  // The working folder belongs to the whole process, so it is put back before the results are
  // checked and before the temporary folder is removed.
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(ListDir(dest.path()).empty());
}

TEST_F(Workspace, MissingSourceFolderLinksNothing) {
  TempDir dest;
  CaptureStderr();
  // Neither a source folder that is missing nor an empty mask counts as an error: nothing is
  // linked and nothing printed.
  VtFileStruct::CreatSymLinksForMaskFilesInDir(system_ / "none/*.vdb", dest.path());
  VtFileStruct::CreatSymLinksForMaskFilesInDir("", dest.path());
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_TRUE(ListDir(dest.path()).empty());
}

TEST_F(Workspace, FailedLinkIsReportedOnStandardError) {
  WriteFile(bases_ + "/a.vdb", "a");
  WriteFile(bases_ + "/b.vdb", "b");
  WriteFile(bases_ + "/c.txt", "c");
  CaptureStderr();
  VtFileStruct::CreatSymLinksForMaskFilesInDir(bases_ + "/*.vdb", system_ / "no-such-folder");
  // Two files match and each failed link gives a line of its own, so the first failure does not
  // end the work. "c.txt" is outside the mask and adds none.
  const std::string line = std::string(kLinkError) + "No such file or directory\n";
  EXPECT_EQ(GetCapturedStderr(), line + line);
}

TEST_F(Workspace, HomeThatDoesNotExist) {
  TempDir top;
  const std::string missing = top / "missing";
  setenv("HOME", missing.c_str(), 1);
  // The fixture built its configuration for the old HOME, so it is built again here. That also
  // loses the source masks, which is why they are named once more.
  getMainConf() = ConfHolder();
  ConfHolder& conf = getMainConf();
  conf.GetValueV("GUI_OrigVirusBase") = {bases_ + "/*.vdb"};
  conf.SetValueS("GUI_OrigLibDll", lib_ + "/*.dll");
  conf.SetValueS("GUI_OrigLibVtl", lib_ + "/*.vtl");
  conf.SetValueS("GUI_OrigVrl", bases_ + "/*.vrl");
  // The source folders are empty, so no link is tried that could fail and print a line.
  EXPECT_EQ(Make(), "");
  EXPECT_FALSE(Exists(missing));
  EXPECT_TRUE(ListDir(top.path()).empty());
}

TEST_F(Workspace, ClearAllDeadLinksOfOneFolder) {
  TempDir dir;
  TempDir other;
  WriteFile(other / "real", "r");
  ASSERT_EQ(mkdir((other / "sub").c_str(), 0755), 0);
  WriteFile(dir / "file", "f");
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink((other / "real").c_str(), (dir / "good").c_str()), 0);
  ASSERT_EQ(symlink((other / "sub").c_str(), (dir / "to-folder").c_str()), 0);
  ASSERT_EQ(symlink((other / "gone").c_str(), (dir / "dead").c_str()), 0);
  // A relative target is looked up in the link's own folder, so this link reaches "dead" and then
  // nothing. The two loop links never reach a file either; all of these count as dead.
  ASSERT_EQ(symlink("dead", (dir / "to-dead").c_str()), 0);
  ASSERT_EQ(symlink("loop-b", (dir / "loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (dir / "loop-b").c_str()), 0);
  VtFileStruct::ClearAllDeadLinks(dir.path());
  EXPECT_EQ(ListDir(dir.path()), (Names{"file", "folder", "good", "to-folder"}));
  // Links that resolve are kept, and the folder they point into is not touched.
  EXPECT_EQ(ListDir(other.path()), (Names{"real", "sub"}));
  VtFileStruct::ClearAllDeadLinks(dir / "missing");  // nothing to do
}

TEST_F(Workspace, ClearAllDeadLinksOfTheLinkFolders) {
  ASSERT_EQ(Make(), "");
  for (const char* sub : {"local-bases", "local-lib", "temp"})
    ASSERT_EQ(symlink("/nonexistent", (base_ + sub + "/dead").c_str()), 0);
  // Without an argument the function covers the two folders that hold links; the dead link in temp
  // is expected to stay.
  VtFileStruct::ClearAllDeadLinks();
  EXPECT_TRUE(ListDir(LocalBases()).empty());
  EXPECT_TRUE(ListDir(LocalLib()).empty());
  EXPECT_EQ(ListDir(base_ + "temp"), (Names{"dead"}));
}

TEST_F(Workspace, FoldersComeFromTheMainConfiguration) {
  const std::string other = system_ / "other-tree";
  ConfHolder& conf = getMainConf();
  conf.SetValueS("GUI_GUIBaseDir", other);
  // This folder lies inside the new base folder, so it can be made only after the base folder
  // exists.
  conf.SetValueS("GUI_MyBasePath", other + "/b");
  WriteFile(bases_ + "/a.vdb", "a");
  EXPECT_EQ(Make(), "");
  EXPECT_TRUE(IsDir(other));
  EXPECT_EQ(LinkTarget(other + "/b/a.vdb"), bases_ + "/a.vdb");
  // The other folders are still under HOME, whose base folder is no longer
  // made: parents are never created.
  EXPECT_FALSE(Exists(base_));
}

}  // namespace

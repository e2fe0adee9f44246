// RealPath on a small tree of real files, links and missing names.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "targets/RealPath.h"

namespace {

class RealPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/realpath-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    created_ = tmpl;
    // The base itself may lie behind a link (/tmp on some systems).
    char canonical[PATH_MAX];
    ASSERT_NE(realpath(tmpl, canonical), nullptr);
    base_ = canonical;
    ASSERT_EQ(mkdir((base_ + "/dir").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((base_ + "/dir/sub").c_str(), 0755), 0);
    Touch(base_ + "/dir/file");
    Link("dir", "/link_dir");
    Link("dir/file", "/link_file");
    Link("missing_target", "/dangling");
    Link(base_ + "/dir", "/abs_link");
    Link("loop2", "/loop1");
    Link("loop1", "/loop2");
    Link("dir/sub/..", "/link_through_dotdot");
    ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
  }

  void TearDown() override {
    ASSERT_EQ(chdir(saved_cwd_), 0);
    const std::string command = "rm -rf '" + created_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  static void Touch(const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }

  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), (base_ + name).c_str()), 0) << name;
  }

  std::string created_;
  std::string base_;
  char saved_cwd_[PATH_MAX];
};

struct Case {
  const char* path;      // appended to the base, unless relative
  const char* expected;  // appended to the base
  bool relative;         // taken against base/dir as working directory
};

const Case kCases[] = {
    {"/dir/file", "/dir/file", false},
    {"/dir/missing", "/dir/missing", false},
    {"/dir/missing/more/parts", "/dir/missing", false},
    {"/dir/./sub/../file", "/dir/file", false},
    {"//dir///sub//", "/dir/sub", false},
    {"/link_dir/file", "/dir/file", false},
    {"/link_dir/missing", "/dir/missing", false},
    {"/link_file", "/dir/file", false},
    {"/abs_link/sub", "/dir/sub", false},
    {"/dangling", "/missing_target", false},
    {"/dangling/below", "/missing_target", false},
    // A name through a file (an archive's member) is the file's canonical
    // name, a "/" and the component after it: nothing after a file can be
    // examined, "." and ".." no more than a name.
    {"/dir/file/below", "/dir/file/below", false},
    {"/dir/file/below/deeper", "/dir/file/below", false},
    {"/link_file/member", "/dir/file/member", false},
    {"/dir/file/../x", "/dir/file/..", false},
    {"/dir/file/.", "/dir/file/.", false},
    {"/link_through_dotdot/file", "/dir/file", false},
    {"/dir/sub/../../dir/file", "/dir/file", false},
    {"file", "/dir/file", true},
    {"missing", "/dir/missing", true},
    {"./sub/../missing/x", "/dir/missing", true},
    {"..", "", true},
    {"../link_dir", "/dir", true},
};

TEST_F(RealPathTest, ResolvesLikeTheSystemAndKeepsNamesOfMissingObjects) {
  ASSERT_EQ(chdir((base_ + "/dir").c_str()), 0);
  for (const Case& c : kCases) {
    const std::string input = c.relative ? c.path : base_ + c.path;
    EXPECT_EQ(RealPath(input), base_ + c.expected) << input;
  }
}

// Where the system's routine succeeds, or fails leaving a name behind,
// ours gives the same string: the results tree was built on that name.
TEST_F(RealPathTest, AgreesWithTheSystemResolverOnEveryCase) {
  ASSERT_EQ(chdir((base_ + "/dir").c_str()), 0);
  for (const Case& c : kCases) {
    const std::string input = c.relative ? c.path : base_ + c.path;
    char buffer[PATH_MAX] = "";
    const char* ok = realpath(input.c_str(), buffer);
    if (!ok && buffer[0] == '\0') continue;  // nothing to compare with
    EXPECT_EQ(RealPath(input), std::string(buffer)) << input;
  }
}

TEST_F(RealPathTest, RootAndItsParent) {
  EXPECT_EQ(RealPath("/"), "/");
  EXPECT_EQ(RealPath("/.."), "/");
  EXPECT_EQ(RealPath("/../tmp/.."), "/");
}

TEST_F(RealPathTest, EmptyPathGivesEmptyResult) {
  EXPECT_EQ(RealPath(""), "");
}

TEST_F(RealPathTest, LinkLoopEndsAtALinkOfTheLoop) {
  const std::string result = RealPath(base_ + "/loop1/x");
  EXPECT_TRUE(result == base_ + "/loop1" || result == base_ + "/loop2") << result;
}

TEST_F(RealPathTest, RelativePathWithoutWorkingDirectoryIsEmpty) {
  const std::string gone = base_ + "/gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  EXPECT_EQ(RealPath("file"), "");
  // An absolute path does not need the working directory.
  EXPECT_EQ(RealPath(base_ + "/dir/file"), base_ + "/dir/file");
}

}  // namespace

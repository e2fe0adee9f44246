// The tree generator of the demo root and the fixtures.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mktree/TreeBuilder.h"
#include "tests/TestSupport.h"

namespace standin::test {
namespace {

// Lists an archive's entries as name and content, in stored order. A file that cannot be opened
// gives an empty list, so the comparison in the test fails.
std::vector<std::pair<std::string, std::string>> Members(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> members;
  struct archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  // The raw format is not part of "all". It lets a gzip file with no archive inside be read as a
  // single entry, which libarchive names "data".
  archive_read_support_format_raw(a);
  if (archive_read_open_filename(a, file.c_str(), 4096) == ARCHIVE_OK) {
    struct archive_entry* e;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
      std::string data;
      char buffer[4096];
      la_ssize_t n;
      while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) data.append(buffer, n);
      members.emplace_back(archive_entry_pathname(e), data);
    }
  }
  archive_read_free(a);
  return members;
}

TEST(TreeBuilder, BuildsFilesLinksArchivesAndModes) {
  TempDir dir;
  const std::string root = dir / "t";
  std::string error;
  ASSERT_TRUE(
      BuildTree("# a comment\n"
                "file a/b.txt \"x\\ty\\n\" hex:00ff zeros:2 \"\\x41\"\n"
                "file @staged \"in memory\"\n"
                "archive tar.gz c.tgz @staged=dir/s.txt a/b.txt\n"
                "archive gz d.txt.gz @staged\n"
                "file e.bin cut:3:a/b.txt base64:@staged\n"
                "link l a/b.txt\n"
                "file \"with blank\" sig:Vt.Test.Plain\n"
                "mode a/b.txt 0600\n",
                root, DemoSignatures(), &error))
      << error;
  // The length is explicit because the content holds zero bytes: four from the quoted text, two
  // from hex, two from zeros and the final A make 9.
  EXPECT_EQ(ReadFile(root + "/a/b.txt"), std::string("x\ty\n\0\xff\0\0A", 9));
  // A name with @ lives only in memory during the build, so neither spelling may appear on disk.
  EXPECT_FALSE(Exists(root + "/@staged"));
  EXPECT_FALSE(Exists(root + "/staged"));
  using M = std::vector<std::pair<std::string, std::string>>;
  // The part after "=" sets the member's name; without it a/b.txt is stored under its last
  // component, b.txt.
  EXPECT_EQ(Members(root + "/c.tgz"),
            (M{{"dir/s.txt", "in memory"}, {"b.txt", std::string("x\ty\n\0\xff\0\0A", 9)}}));
  EXPECT_EQ(Members(root + "/d.txt.gz"), (M{{"data", "in memory"}}));
  // cut:3 gives the first three bytes, "x\ty". The nine bytes of "in memory" become twelve base64
  // characters and a newline.
  EXPECT_EQ(ReadFile(root + "/e.bin"), "x\tyaW4gbWVtb3J5\n");
  EXPECT_EQ(ReadFile(root + "/with blank"), DemoSignature("Vt.Test.Plain").pattern);
  struct stat st;
  ASSERT_EQ(stat((root + "/a/b.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // lstat looks at the link itself; stat would follow it to the regular file.
  ASSERT_EQ(lstat((root + "/l").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(TreeBuilder, ABuildAgainReplacesFilesEvenUnreadableOnes) {
  TempDir dir;
  std::string error;
  // Mode 000 means that an ordinary user could not simply open the old file for writing in the
  // second build.
  ASSERT_TRUE(BuildTree("file f \"one\"\nmode f 000\n", dir.path(), {}, &error)) << error;
  ASSERT_TRUE(BuildTree("file f \"two\"\nmode f 644\n", dir.path(), {}, &error)) << error;
  EXPECT_EQ(ReadFile(dir / "f"), "two");
}

TEST(TreeBuilder, BadDescriptionsAreRefusedWithTheirLine) {
  // The two good lines put before each case define @x and @y and make the bad line the third. So
  // "archive gz a.gz @x @y" is refused for having two members, not for an unknown name.
  const char* const cases[] = {
      "file ../out \"x\"\n",    "file /abs \"x\"\n",
      "file a \"unclosed\n",    "file a sig:No.Such.Signature\n",
      "archive rar a.rar @x\n", "archive gz a.gz @x @y\n",
      "frobnicate a\n",         "file a copy:@missing\n",
  };
  for (const char* description : cases) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(BuildTree(std::string("file @x \"1\"\nfile @y \"2\"\n") + description, dir.path(),
                           {}, &error))
        << description;
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace standin::test

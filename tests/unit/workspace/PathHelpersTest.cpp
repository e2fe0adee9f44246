// The small path, date and encoding helpers of the workspace group.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>

#include "TestSupport.h"
#include "workspace/VtFileStruct.h"

namespace {

// Checks static helpers of VtFileStruct that work on strings and on a filled-in stat structure, so
// no file is touched. Most tests run a table of inputs through one helper. The date tests belong
// together: GetFileSizeAndDate writes day/month/year text in local time, and CmptDateInString must
// put such text in time order. The encoding tests convert strings in place and rely on the
// file-name encoding that main() sets before the first conversion.
TEST(MoveToTop, ParentFolderEndingInASlash) {
  // A trailing slash belongs to the last component, so "/a/b/" and "/a/b" both give "/a/". The
  // root and the empty path give "/", and a bare name gives "./".
  struct Case {
    const char* path;
    const char* top;
  } cases[] = {
      {"/", "/"},    {"", "/"},      {"/a/b/", "/a/"}, {"/a/b", "/a/"},         {"/a", "/"},
      {"/a/", "/"},  {"name", "./"}, {"a/b", "a/"},    {"/a/b/c.txt", "/a/b/"}, {"//", "/"},
      {"./x", "./"},
  };
  for (const Case& c : cases) EXPECT_EQ(VtFileStruct::MoveToTop(c.path), c.top) << c.path;
}

TEST(GetFileExt, ExtensionOfTheLastComponent) {
  // Only a dot inside the last component counts, and not one that begins it: "/a.b/c" and
  // ".hidden" have no extension. The letters keep their case.
  struct Case {
    const char* path;
    const char* ext;
  } cases[] = {
      {"file.txt", "txt"}, {"/dir/FILE.EXE", "EXE"},  {"a.tar.gz", "gz"}, {"/a.b/c", ""},
      {"a.b/c", ""},       {".hidden", ""},           {"noext", ""},      {"", ""},
      {"file.", ""},       {"/dir.d/sub.x/name", ""}, {"x.y", "y"},       {"/p/Mixed.TxT", "TxT"},
  };
  for (const Case& c : cases) EXPECT_EQ(VtFileStruct::GetFileExt(c.path), c.ext) << c.path;
}

TEST(CmptDateInString, ComparesYearMonthDayThenTime) {
  // The first two rows would come out the other way round if the text were compared from its first
  // character, because the day stands first.
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"01/02/2004 10:00:00", "31/01/2004 23:59:59", 1},
      {"31/12/2003 23:59:59", "01/01/2004 00:00:00", -1},
      {"05/06/2007 08:09:10", "05/06/2007 08:09:10", 0},
      {"05/06/2007 08:09:10", "05/06/2007 08:09:11", -1},
      {"05/06/2007 08:10:00", "05/06/2007 08:09:59", 1},
      {"06/06/2007 00:00:00", "05/06/2007 23:59:59", 1},
      {"", "", 0},
      {"garbage", "01/01/0001 00:00:00", -1},
      {"01/01/2000", "01/01/2000 00:00:01", -1},
  };
  for (const Case& c : cases) {
    const int r = VtFileStruct::CmptDateInString(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since its size may vary.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  // The result can be more than a sign: here it is the difference of the years, 2004 - 2001 = 3.
  EXPECT_EQ(VtFileStruct::CmptDateInString("01/01/2004 00:00:00", "01/01/2001 00:00:00"), 3);
}

// Runs with TZ set to UTC, and puts the zone back afterwards.
class GetFileSizeAndDate : public testing::Test {
 protected:
  // tz_ is initialised before this body runs, so tzset() already sees UTC.
  GetFileSizeAndDate() { tzset(); }
  ~GetFileSizeAndDate() override {
    // The variable has to be restored before tzset(), or the C library would go on using UTC in
    // later tests.
    tz_.reset();
    tzset();
  }

 private:
  std::unique_ptr<vt_test::ScopedEnv> tz_ = std::make_unique<vt_test::ScopedEnv>("TZ", "UTC");
};

TEST_F(GetFileSizeAndDate, LaterOfTheTwoTimesInLocalTime) {
  struct stat st = {};
  st.st_mtime = 1072915200;  // 2004-01-01 00:00:00 UTC
  // 3661 seconds are one hour, one minute and one second, hence 01:01:01 below.
  st.st_ctime = 1072915200 + 3661;
  st.st_size = 1234;
  std::string date, size;
  VtFileStruct::GetFileSizeAndDate(&st, &date, &size);
  EXPECT_EQ(date, "01/01/2004 01:01:01");
  EXPECT_EQ(size, "1234");

  st.st_mtime = 1000000000;  // 2001-09-09 01:46:40 UTC, later than ctime now
  st.st_ctime = 999999999;
  st.st_size = 0;
  VtFileStruct::GetFileSizeAndDate(&st, &date, &size);
  EXPECT_EQ(date, "09/09/2001 01:46:40");
  EXPECT_EQ(size, "0");

  // dates written this way compare in time order
  std::string earlier, later, ignored;
  st.st_mtime = st.st_ctime = 1072915200;
  VtFileStruct::GetFileSizeAndDate(&st, &earlier, &ignored);
  st.st_mtime = st.st_ctime = 1072915200 + 86400 * 40;
  VtFileStruct::GetFileSizeAndDate(&st, &later, &ignored);
  EXPECT_LT(VtFileStruct::CmptDateInString(earlier, later), 0);
  EXPECT_GT(VtFileStruct::CmptDateInString(later, earlier), 0);
}

// main() sets the file-name encoding to ISO-8859-1.
TEST(FileNameEncoding, ConvertsBetweenUtf8AndTheFileNameEncoding) {
  // The accented letter takes two bytes in UTF-8 and one, 0xe9, in ISO-8859-1.
  std::string s = "caf\xc3\xa9";
  VtFileStruct::ConvertUTF8ToFilename(s);
  EXPECT_EQ(s, "caf\xe9");
  VtFileStruct::ConvertFilenameToUTF8(s);
  EXPECT_EQ(s, "caf\xc3\xa9");
  std::string plain = "/plain/ascii name";
  VtFileStruct::ConvertUTF8ToFilename(plain);
  EXPECT_EQ(plain, "/plain/ascii name");
  VtFileStruct::ConvertFilenameToUTF8(plain);
  EXPECT_EQ(plain, "/plain/ascii name");
}

TEST(FileNameEncoding, FailedConversionLeavesTheString) {
  std::string euro = "\xe2\x82\xac";  // no such character in ISO-8859-1
  VtFileStruct::ConvertUTF8ToFilename(euro);
  EXPECT_EQ(euro, "\xe2\x82\xac");
  std::string broken = "a\xff";  // not UTF-8 at all
  VtFileStruct::ConvertUTF8ToFilename(broken);
  EXPECT_EQ(broken, "a\xff");
  std::string empty;
  VtFileStruct::ConvertFilenameToUTF8(empty);
  EXPECT_EQ(empty, "");
}

}  // namespace

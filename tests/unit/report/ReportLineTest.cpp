/*
 * Checks how AnalyseLine splits a report line into the fields of a LineView, and tests two string
 * helpers on their own. Lines about an object yield a path in several forms, a verdict and a
 * depth, while information lines yield a value. The status rule also depends on whether the run
 * cures.
 */
#include <gtest/gtest.h>

#include <string>

#include "report/ReportLine.h"

namespace {

struct LineCase {
  const char* line;
  const char* pathPart;  // as echoed
  const char* verdict;
  // The number of leading ">" characters: ">>deep/m.exe infected with V" gives 2.
  std::size_t depth;
  // pathPart without the leading ">" characters, its trailing blanks kept; path loses those too.
  const char* shownPath;
  const char* path;
};

const LineCase kLines[] = {
    // A clean file keeps the blank before the "-" in its echoed path.
    {"/data/clean.txt - Ok", "/data/clean.txt ", "Ok", 0, "/data/clean.txt ", "/data/clean.txt"},
    {"/data/e.com infected with Eicar-Test", "/data/e.com ", "infected with Eicar-Test", 0,
     "/data/e.com ", "/data/e.com"},
    // Only the row's own cut: dashes in the path stay.
    {"/da-ta/x-y.bin - Ok", "/da-ta/x-y.bin ", "Ok", 0, "/da-ta/x-y.bin ", "/da-ta/x-y.bin"},
    {"/da-ta/x-y.bin infected with V", "/da-ta/x-y.bin ", "infected with V", 0, "/da-ta/x-y.bin ",
     "/da-ta/x-y.bin"},
    {">inner.zip - archive ZIP", ">inner.zip ", "archive ZIP", 1, "inner.zip ", "inner.zip"},
    {">>deep/m.exe infected with V", ">>deep/m.exe ", "infected with V", 2, "deep/m.exe ",
     "deep/m.exe"},
    {"rel/name\t - read error!", "rel/name\t ", "read error!", 0, "rel/name\t ", "rel/name"},
    // A verdict at the very start leaves an empty path, used as it is.
    {"- Ok", "", "Ok", 0, "", ""},
    {">>> - Ok", ">>> ", "Ok", 3, " ", ""},
};

TEST(AnalyseLine, CutsPathVerdictAndDepth) {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.line);
    LineView view;
    AnalyseLine(c.line, false, view);
    ASSERT_NE(view.match.row, nullptr);
    EXPECT_FALSE(view.info());
    EXPECT_EQ(view.pathPart, c.pathPart);
    EXPECT_EQ(view.verdict, c.verdict);
    EXPECT_EQ(view.depth, c.depth);
    EXPECT_EQ(view.shownPath, c.shownPath);
    EXPECT_EQ(view.path, c.path);
  }
}

// The one character skipped is the blank after the colon. When the line ends with the phrase, the
// value is empty.
TEST(AnalyseLine, InformationLinesGiveTheRestAfterOneCharacter) {
  struct {
    const char* line;
    __parseType kind;
    const char* value;
  } cases[] = {
      {"Total virus records: 123456", TOTAL_VIRUS_RECORDS, "123456"},
      {"Total virus records:", TOTAL_VIRUS_RECORDS, ""},
      {"Engine version: 4.1.2 (beta)", ENGINE_VERSION, "4.1.2 (beta)"},
      {"Shell version: 2.0", SHELL_VERSION, "2.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    LineView view;
    AnalyseLine(c.line, false, view);
    ASSERT_TRUE(view.info());
    EXPECT_TRUE(view.match.row->codes.has(c.kind));
    EXPECT_EQ(view.value, c.value);
    EXPECT_EQ(view.statusRule, 0);
  }
}

TEST(AnalyseLine, ArchiveLinesChangeStatusOnlyInACureRun) {
  LineView view;
  AnalyseLine("/data/a.zip - archive ZIP", false, view);
  EXPECT_EQ(view.statusRule, 0);
  // Reuses the view on purpose: the second call must replace the 0 left by the first.
  AnalyseLine("/data/a.zip - archive ZIP", true, view);
  EXPECT_EQ(view.statusRule, 8);
}

// A string of blanks alone keeps its first one, so "\t\t" becomes "\t". The bytes of a UTF-8
// letter count as graphic, whereas 0x7f is dropped like the control characters.
TEST(TrimTrailingNonGraphic, DropsBlanksAndControlsButKeepsTheFirstCharacter) {
  struct {
    std::string in, out;
  } cases[] = {
      {"/data/a \t\r", "/data/a"},
      {"/data/a", "/data/a"},
      {" ", " "},
      {"\t\t", "\t"},
      {"", ""},
      {"/data/caf\xc3\xa9 ", "/data/caf\xc3\xa9"},
      {std::string("/data/a\x7f\x01", 9), "/data/a"},
  };
  for (auto& c : cases) {
    std::string name = c.in;
    TrimTrailingNonGraphic(name);
    EXPECT_EQ(name, c.out) << c.in;
  }
}

// The directory is given with its closing slash, which keeps "/winter/a" from matching "/win/".
// The text starts with a tab even when the path is empty.
TEST(StatusBarText, DropsTheWorkingDirectoryOnlyAsAWholePrefix) {
  EXPECT_EQ(StatusBarText("/win/dir/a ", "/win/"), "\tdir/a ");
  EXPECT_EQ(StatusBarText("/winter/a", "/win/"), "\t/winter/a");
  EXPECT_EQ(StatusBarText("/win", "/win/"), "\t/win");
  EXPECT_EQ(StatusBarText("rel/a", "/win/"), "\trel/a");
  EXPECT_EQ(StatusBarText("", "/win/"), "\t");
}

}  // namespace

// The result lines an updater writes into its log, and the other lines of
// the log that the window shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/ResultLines.h"
#include "updater/UpdateResult.h"

namespace {

using ::testing::ElementsAre;
using updater::ParseResultLines;
using updater::ResultLines;

// The parser parts the log in two: lines with the prefix fill the counts, flags and notes, and the
// others go to lastLines in their order.
TEST(ResultLines, TheLinesOfACompleteRunAndTheLogAroundThem) {
  const ResultLines r = ParseResultLines(
      "Mirror: /m\n"
      "daily.vdb: updated\n"
      "vantor-update: updated 2\n"
      "vantor-update: records 17\n"
      "vantor-update: note the system's bases are kept by freshclam\n"
      "Done\n");
  // True as soon as one result line was understood, which tells a silent updater from one that
  // reported.
  EXPECT_TRUE(r.spoken);
  EXPECT_EQ(r.updated, 2);
  EXPECT_EQ(r.records, 17);
  EXPECT_FALSE(r.failed);
  EXPECT_FALSE(r.stopped);
  EXPECT_THAT(r.notes, ElementsAre("the system's bases are kept by freshclam"));
  EXPECT_THAT(r.lastLines, ElementsAre("Mirror: /m", "daily.vdb: updated", "Done"))
      << "the result lines are not shown as log lines";
}

// -1 stands for a count that was not given, so it differs from a real 0. A line with a bad count
// or an unknown word changes nothing, not even spoken. "error" alone is still a failure, with an
// empty reason, while "records" alone is no count. Blanks around a reason are trimmed.
TEST(ResultLines, WhatEachLineSays) {
  const struct {
    const char* log;
    long updated;
    long records;
    bool failed;
    std::string error;
    bool stopped;
    bool spoken;
  } cases[] = {
      {"", -1, -1, false, "", false, false},
      {"just a log\n", -1, -1, false, "", false, false},
      {"vantor-update: error the mirror does not answer\n", -1, -1, true,
       "the mirror does not answer", false, true},
      {"vantor-update: error\n", -1, -1, true, "", false, true},
      {"vantor-update: error   padded reason  \n", -1, -1, true, "padded reason", false, true},
      {"vantor-update: stopped\n", -1, -1, false, "", true, true},
      // Of two counts, the later one.
      {"vantor-update: updated 1\nvantor-update: updated 3\n", 3, -1, false, "", false, true},
      // Counts that are no whole non-negative number are not counts.
      {"vantor-update: updated x\n", -1, -1, false, "", false, false},
      {"vantor-update: updated -2\n", -1, -1, false, "", false, false},
      {"vantor-update: records 12abc\n", -1, -1, false, "", false, false},
      {"vantor-update: records 99999999999999999999999\n", -1, -1, false, "", false, false},
      {"vantor-update: records\n", -1, -1, false, "", false, false},
      // Only at the start of a line, with the exact prefix.
      {" vantor-update: updated 4\n", -1, -1, false, "", false, false},
      {"Vantor-update: updated 4\n", -1, -1, false, "", false, false},
      {"vantor-update:updated 4\n", -1, -1, false, "", false, false},
      {"log: vantor-update: error no\n", -1, -1, false, "", false, false},
      // Lines ended by CR LF, and a last line without its line feed.
      {"vantor-update: updated 5\r\nvantor-update: records 6", 5, 6, false, "", false, true},
      // A word of a later version is passed over.
      {"vantor-update: mirror http://example.org\n", -1, -1, false, "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    // Each row gets a fresh parse, so no count or flag can carry over from the row before.
    const ResultLines r = ParseResultLines(c.log);
    EXPECT_EQ(r.updated, c.updated);
    EXPECT_EQ(r.records, c.records);
    EXPECT_EQ(r.failed, c.failed);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.stopped, c.stopped);
    EXPECT_EQ(r.spoken, c.spoken);
  }
}

TEST(ResultLines, OnlyTheLastLogLinesAreKeptAndBlankOnesAreNot) {
  std::string log;
  // Each round adds one line with text, one of blanks only and one empty, so blank lines would
  // push real ones out if they were counted.
  for (int i = 1; i <= 20; ++i) log += "line " + std::to_string(i) + "\n   \n\n";
  const ResultLines r = ParseResultLines(log);
  ASSERT_EQ(r.lastLines.size(), updater::kShownLogLines);
  EXPECT_EQ(r.lastLines.front(), "line 13");
  EXPECT_EQ(r.lastLines.back(), "line 20");
}

// Ties both sides to the same words: a word changed only in the writer or only in the parser fails
// here. Line returns its text without a line feed, so the test adds them.
TEST(ResultLines, TheWriterWritesWhatTheReaderReads) {
  namespace result = updater::result;
  const std::string log =
      result::Line(result::kUpdated, "7") + "\n" + result::Line(result::kRecords, "70") + "\n" +
      result::Line(result::kError, "disk full") + "\n" + result::Line(result::kStopped) + "\n" +
      result::Line(result::kNote, "kept by someone") + "\n";
  const ResultLines r = ParseResultLines(log);
  EXPECT_EQ(r.updated, 7);
  EXPECT_EQ(r.records, 70);
  // The later "stopped" line does not wipe out the reason; both are kept, and Judge weighs them.
  EXPECT_EQ(r.error, "disk full");
  EXPECT_TRUE(r.stopped);
  EXPECT_THAT(r.notes, ElementsAre("kept by someone"));
}

// Whatever bytes the updater writes, the window gets valid UTF-8 without
// control characters, in lines of a bounded length.
TEST(ResultLines, TextFromTheLogIsMadePrintable) {
  // Both sides are std::string because one row holds a NUL and needs its length of 8 given. Each
  // control character becomes one "?", also c2 85, which is one character in two bytes, while each
  // invalid byte becomes U+FFFD. Tab is kept. The "e" stands in a literal of its own, since it
  // would otherwise be read as part of the hex escape before it.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"tab\tkept", "tab\tkept"},
      {"bell\a esc\x1b[31m del\x7f", "bell? esc?[31m del?"},
      {std::string("nul\0byte", 8), "nul?byte"},
      {"bad \xff\xfe utf-8", "bad \xef\xbf\xbd\xef\xbf\xbd utf-8"},
      {"Gr\xc3\xbc\xc3\x9f"
       "e",
       "Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"c1 \xc2\x85 control", "c1 ? control"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(updater::Printable(c.in), c.out);
  }
  const std::string longLine(updater::kShownLineLength + 50, 'x');
  // The ellipsis is added after the cut, so a shortened line is one character longer than
  // kShownLineLength.
  EXPECT_EQ(updater::Printable(longLine),
            std::string(updater::kShownLineLength, 'x') + "\xe2\x80\xa6");
  // A line of exactly the limit is not cut and gets no ellipsis.
  EXPECT_EQ(updater::Printable(std::string(updater::kShownLineLength, 'y')),
            std::string(updater::kShownLineLength, 'y'));
  // The parser cleans both kinds of text itself, the reason and the ordinary lines, so its callers
  // receive them printable.
  const ResultLines r = ParseResultLines("vantor-update: error disk \xff full\nlog \x01 line\n");
  EXPECT_EQ(r.error, "disk \xef\xbf\xbd full");
  EXPECT_THAT(r.lastLines, ElementsAre("log ? line"));
}

}  // namespace

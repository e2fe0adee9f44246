// The quoted string form of the settings files and the file-name templates.
#include "config/SharedParser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Returns the exact text written for a value, with its outer quotes, so that it can be compared or
// handed to ReadBack.
std::string Saved(const std::string& s) {
  std::ostringstream out;
  SharedParser::SaveExtString(out, s);
  return out.str();
}

// Reads back a written text the way the settings reader does: the first
// token is handed over, the rest stays in the stream.
bool ReadBack(const std::string& written, std::string* out, std::string* rest = nullptr) {
  std::istringstream in(written);
  std::string first;
  in >> first;
  // The first token has already left the stream, so the parser has to join it with what follows:
  // for "a b" it is given the opening quote and a, and finds the blank, b and the closing quote in
  // the stream.
  bool ok = SharedParser::ParseExtString(in, out, first);
  if (rest) {
    std::ostringstream left;
    // Copying from rdbuf() ignores the state of the stream, so the state is asked first. Once the
    // parser has met the end of the input, the rest is simply empty.
    if (in.good()) left << in.rdbuf();
    *rest = left.str();
  }
  return ok;
}

TEST(SaveExtString, QuotesAndEscapesOnlyDoubleQuotes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\"b", "\"a\\\"b\""},
      {"\"\"", "\"\\\"\\\"\""},
      {"back\\slash", "\"back\\slash\""},
      {"ends\\", "\"ends\\\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"with blank", "\"with blank\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Saved(c.in), c.out) << "for [" << c.in << "]";
}

TEST(ParseExtString, ReadsBackWhatWasWritten) {
  // With leading blanks the first token is a lone quote, and the blanks must come from the stream
  // unskipped. "two  blanks" likewise fails if the parser joins tokens with a single blank.
  const std::string values[] = {
      "",
      "plain",
      "a\"b",
      "\"",
      "\"starts with a quote",
      "with blank",
      "say \"hi there\" now",
      "  leading blanks",
      "trailing blanks  ",
      "tab\tinside",
      "two  blanks",
      "\\",
      "ends\\",
      "back\\slash",
      "mid\"\"quotes",
  };
  for (const std::string& v : values) {
    std::string read = "untouched";
    EXPECT_TRUE(ReadBack(Saved(v), &read)) << "for [" << v << "]";
    EXPECT_EQ(read, v);
  }
}

TEST(ParseExtString, LeavesTheStreamAfterTheClosingQuote) {
  std::string read, rest;
  ASSERT_TRUE(ReadBack("\"a b\" next", &read, &rest));
  EXPECT_EQ(read, "a b");
  // The blank after the closing quote is still there: the parser takes nothing beyond the quote,
  // so a caller can go on with the next item.
  EXPECT_EQ(rest, " next");
}

TEST(ParseExtString, EmptyFirstTokenTakesTheNextTokenOfTheStream) {
  std::istringstream in("  \"x y\" z");
  std::string read;
  // The parser fetches "x itself, skipping the blanks before it, and then reads on to the closing
  // quote. Only z is left.
  ASSERT_TRUE(SharedParser::ParseExtString(in, &read, ""));
  EXPECT_EQ(read, "x y");
  std::string next;
  in >> next;
  EXPECT_EQ(next, "z");
}

TEST(ParseExtString, OutputMayBeTheFirstToken) {
  std::istringstream in(" b\"");
  std::string s = "\"a";
  // The same string is both input and output, so the opening token must not be lost before it has
  // been used.
  ASSERT_TRUE(SharedParser::ParseExtString(in, &s, s));
  EXPECT_EQ(s, "a b");
}

TEST(ParseExtString, MissingClosingQuoteIsAcceptedToTheEndOfTheInput) {
  std::istringstream in(" b");
  std::string read;
  CaptureStderr();
  // Text did follow the open quote, so the end of the input closes the string. The next test has
  // nothing after the token, and that is a failure.
  EXPECT_TRUE(SharedParser::ParseExtString(in, &read, "\"a"));
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(read, "a b");
}

TEST(ParseExtString, NothingAfterAnOpenQuoteFailsSilently) {
  std::istringstream in("");
  std::string read = "untouched";
  CaptureStderr();
  EXPECT_FALSE(SharedParser::ParseExtString(in, &read, "\"a"));
  EXPECT_EQ(GetCapturedStderr(), "");
  // A failed parse leaves the output as it was, so callers keep their old value.
  EXPECT_EQ(read, "untouched");
}

TEST(ParseExtString, EscapedQuoteAtTheEndOfTheInputFails) {
  // The chunk ends in a backslash, so the quote it ended at was escaped and
  // the string has not been closed when the input runs out.
  std::istringstream in(" b\\\"");
  std::string read = "untouched";
  EXPECT_FALSE(SharedParser::ParseExtString(in, &read, "\"a"));
  EXPECT_EQ(read, "untouched");
}

TEST(ParseExtString, ValueWithoutOpeningQuoteIsReported) {
  // The message names the one token that was examined: "plain" and not "plain rest", or nothing
  // when the input is empty. A quote further inside the token, as in a"b", does not count as an
  // opening one.
  struct Case {
    std::string first, input, message;
  } cases[] = {
      {"abc", "", "epsent first \" in abc\n"},
      {"a\"b\"", "", "epsent first \" in a\"b\"\n"},
      {"", "plain rest", "epsent first \" in plain\n"},
      {"", "", "epsent first \" in \n"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::string read = "untouched";
    CaptureStderr();
    EXPECT_FALSE(SharedParser::ParseExtString(in, &read, c.first));
    EXPECT_EQ(GetCapturedStderr(), c.message);
    EXPECT_EQ(read, "untouched");
  }
}

TEST(ParseExtString, TwoQuotesGiveTheEmptyString) {
  std::istringstream in("");
  std::string read = "untouched";
  // Opening and closing quote come in one token, so the empty stream is no failure here, and the
  // output is overwritten with the empty string.
  EXPECT_TRUE(SharedParser::ParseExtString(in, &read, "\"\""));
  EXPECT_EQ(read, "");
}

TEST(ParseExtString, BackslashBeforeTheClosingQuoteOfOneTokenStaysABackslash) {
  std::istringstream in("");
  std::string read;
  EXPECT_TRUE(SharedParser::ParseExtString(in, &read, "\"dir\\\""));
  // When the whole string is one token, its last quote closes it whatever stands before. After a
  // blank the same backslash escapes the quote, as the test with the escaped quote at the end of
  // the input shows.
  EXPECT_EQ(read, "dir\\");
}

struct TemplateCase {
  const char* name;
  const char* tmpl;
  bool caseSensitive;
  bool matches;
};

class IsTemplateEqual : public testing::TestWithParam<TemplateCase> {};

// A star skips to the first character that equals the one after it and stays there. For "axbx" and
// "*x" it stops at the first x; the template is then used up while "bx" remains, so there is no
// match.
TEST_P(IsTemplateEqual, MatchesWithoutBacktracking) {
  const TemplateCase& c = GetParam();
  EXPECT_EQ(SharedParser::IsTemplateEqual(c.name, c.tmpl, c.caseSensitive), c.matches)
      << "name [" << c.name << "] template [" << c.tmpl << "] case-sensitive " << c.caseSensitive;
}

// The last two pairs each differ by 0x20, just as an upper-case ASCII letter differs from its
// lower-case form. Folding by that bit alone, without checking for a letter, would make them
// equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsTemplateEqual,
    testing::Values(
        TemplateCase{"file.txt", "*.txt", true, true},
        // the star stops at the first "." and never reconsiders
        TemplateCase{"a.b.txt", "*.txt", true, false}, TemplateCase{"axbx", "*x", true, false},
        TemplateCase{"", "*", true, true}, TemplateCase{"", "", true, true},
        TemplateCase{"a", "", true, false}, TemplateCase{"", "a", true, false},
        TemplateCase{"", "?", true, false}, TemplateCase{"a", "a?", true, false},
        TemplateCase{"a", "a*", true, true}, TemplateCase{"abc", "abc", true, true},
        TemplateCase{"abcd", "abc", true, false}, TemplateCase{"abc", "abcd", true, false},
        TemplateCase{"ov1", "OV?", false, true}, TemplateCase{"ov1", "OV?", true, false},
        TemplateCase{"AxB", "a*b", false, true}, TemplateCase{"AxB", "a*b", true, false},
        TemplateCase{"theme", "THE*", false, true}, TemplateCase{"the", "THE*", false, true},
        TemplateCase{"anything at all", "*", true, true}, TemplateCase{"ab", "??", true, true},
        TemplateCase{"abc", "??", true, false},
        // two stars in a row are one star
        TemplateCase{"abc", "a**c", true, true}, TemplateCase{"abc", "a***", true, true},
        TemplateCase{"a.b.txt", "**.txt", true, false},
        // a star before a question mark moves behind it
        TemplateCase{"ab", "a*?", true, true}, TemplateCase{"a", "a*?", true, false},
        TemplateCase{"xyz", "*?z", true, true},
        // "*?*" becomes "?**", whose second star is an ordinary character
        TemplateCase{"ab", "*?*", true, false}, TemplateCase{"a*", "*?*", true, true},
        TemplateCase{"a*xyz", "*?*", true, true},
        // letters only are folded; other bytes compare as they are
        TemplateCase{"\xc9", "\xe9", false, false}, TemplateCase{"[", "{", false, false}));

}  // namespace

// Every catalogue key, given a value the format carries unchanged, written
// and read back.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "ExpectedCatalogue.h"
#include "TestSupport.h"
#include "config/ConfHolder.h"

namespace {

using VS = ConfHolder::VariableStore;
using List = ConfHolder::StringList;
using vt_test::ExpectedCatalogue;
using vt_test::ExpectedKey;
using vt_test::TempDir;

// Values with blanks, double quotes, backslashes, commas and empty parts
// that the format is made to carry. (Not carried: a newline; a string whose
// first word ends in a double quote or that ends in a backslash after a
// blank; a word with blanks or an empty word; a value holding both "[" and
// "]".)
const std::vector<std::string> kStrings = {
    "with blank",
    "say \"hi there\" now",
    "",
    "back\\slash",
    "ends\\",
    "\\",
    "  leading blanks",
    "trailing blanks  ",
    "\"starts quoted",
    "tab\tinside",
    "x=y;#,comma",
    "mid\"quote",
    "\"",
    "a\"\"b",
    "\xc3\xa9t\xc3\xa9 \xff",
    "; not a comment",
    std::string("nul\0byte", 8),
};
const std::vector<std::string> kWords = {
    "w\"q\"", "back\\", "=", "#x", ";y", "a,b", "\xc3\xa9", "\"quoted\"", "x=1",
};
const std::vector<List> kStringLists = {
    // An item holding blanks, then one holding a comma, and commas in an
    // item's first word and after it.
    {"/x y", "/p,q"},
    {"with blank", "then", "more"},
    {"a,b", "c,d e", "f,"},
    {},
    {""},
    {"", "ends\\", "with blank"},
    {"x", "say \"hi there\""},
    {"\\", "  lead"},
    {"\xc3\xa9", "tab\there"},
    {"", ""},
    {"a\"b", "\"", "c d e"},
    {"trail  "},
};
const std::vector<List> kWordLists = {
    {}, {"A", "", "B\\"}, {"", "\"q\""}, {"*", "?", "=x"}, {"\xc3\xa9", ";c", "#d"}, {"", "", "x"},
};
const std::vector<int> kInts = {INT_MIN, INT_MAX, -1, 7, -12345, 65535};

template <typename T>
const T& Pick(const std::vector<T>& pool, std::size_t n, const T& avoid) {
  for (std::size_t k = 0; k < pool.size(); ++k) {
    const T& v = pool[(n + k) % pool.size()];
    if (!(v == avoid)) return v;
  }
  return pool[0];
}

// Gives every key of `conf` a value from the pools that differs from the
// catalogue default; keys of one type take the values of its pool in turn,
// starting at `round`.
void GiveAwkwardValues(ConfHolder& conf, std::size_t round) {
  const ConfHolder defaults;
  std::size_t counter[7] = {round, round, round, round, round, round, round};
  for (const ExpectedKey& k : ExpectedCatalogue()) {
    const std::size_t n = counter[k.type]++;
    switch (k.type) {
      case VS::TypeInt:
        ASSERT_TRUE(conf.SetValueI(k.key, Pick(kInts, n, defaults.GetValueI(k.key))));
        break;
      case VS::TypeBool:
        ASSERT_TRUE(conf.SetValueB(k.key, !defaults.GetValueB(k.key)));
        break;
      case VS::TypeString:
        ASSERT_TRUE(conf.SetValueS(k.key, Pick(kStrings, n, defaults.GetValueS(k.key))));
        break;
      case VS::TypeWord:
        ASSERT_TRUE(conf.SetValueS(k.key, Pick(kWords, n, defaults.GetValueS(k.key))));
        break;
      case VS::TypeStringList:
        conf.GetValueV(k.key) = Pick(kStringLists, n, defaults.GetValueV(k.key));
        break;
      case VS::TypeWordList:
        conf.GetValueV(k.key) = Pick(kWordLists, n, defaults.GetValueV(k.key));
        break;
      case VS::TypeNone:
        FAIL() << k.key;
    }
  }
}

bool NeverWritten(const std::string& key) {
  return key == "LogInfo" || key == "LngFileName";
}

// The parameter is the round: every value of every pool is used in one of
// the rounds.
class RoundTrip : public testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    GiveAwkwardValues(source_, GetParam());
    for (const ExpectedKey& k : ExpectedCatalogue())
      ASSERT_FALSE(SameValue(source_, defaults_, k)) << "the test value is the default: " << k.key;
    ASSERT_TRUE(source_.CreateIniFile(file_, ConfHolder::PartAll));
  }

  void ExpectCarried(const ConfHolder& back, const std::vector<std::string>& fixed) {
    for (const ExpectedKey& k : ExpectedCatalogue()) {
      bool isFixed = std::find(fixed.begin(), fixed.end(), k.key) != fixed.end();
      if (NeverWritten(k.key) || isFixed) continue;
      EXPECT_TRUE(SameValue(back, source_, k))
          << "wrote " << vt_test::Describe(source_, k) << "\nread  " << vt_test::Describe(back, k);
    }
    for (const char* key : {"LogInfo", "LngFileName"}) {
      for (const ExpectedKey& k : ExpectedCatalogue())
        if (std::string(k.key) == key) {
          EXPECT_TRUE(SameValue(back, defaults_, k)) << key;
        }
    }
  }

  TempDir dir_;
  const std::string file_ = dir_ / "round.ini";
  const ConfHolder defaults_;
  ConfHolder source_;
};

TEST_P(RoundTrip, AllKeysThroughTheParser) {
  ConfHolder back;
  std::ifstream in(file_);
  testing::internal::CaptureStderr();
  back.ParserSettings(in);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ExpectCarried(back, {});
  // Every [Scanner] key had a line, except the two that are never written.
  for (const ExpectedKey& k : ExpectedCatalogue()) {
    if (k.param & VS::ParamScanner) {
      EXPECT_EQ(back.GetComment(k.key), NeverWritten(k.key)) << k.key;
    }
  }
}

TEST_P(RoundTrip, AllKeysThroughReadIniFile) {
  ConfHolder back;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(back.ReadIniFile(file_));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ExpectCarried(
      back, {"OutputMode", "CheckPackedFiles", "UD_Section", "LogScanned", "LogPacked",
             "LogArchived", "LogTime", "LogStatistics", "UD_CronSummary", "RecodeNonprintable"});
}

TEST_P(RoundTrip, WritingWhatWasReadGivesTheSameFile) {
  ConfHolder back;
  std::ifstream in(file_);
  back.ParserSettings(in);
  const std::string again = dir_ / "again.ini";
  ASSERT_TRUE(back.CreateIniFile(again, ConfHolder::PartAll));
  EXPECT_EQ(vt_test::ReadFile(again), vt_test::ReadFile(file_));
}

INSTANTIATE_TEST_SUITE_P(Rounds, RoundTrip, testing::Range<std::size_t>(0, 16));

TEST(RoundTripEdge, EmptyWordIsNotCarriedButLeavesTheValue) {
  ConfHolder source;
  source.SetValueS("UD_ProxyPassword", "");
  source.SetValueS("ScanFiles", "");
  TempDir dir;
  ASSERT_TRUE(source.CreateIniFile(dir / "f.ini", ConfHolder::PartAll));
  ConfHolder back;
  back.SetValueS("UD_ProxyPassword", "secret");
  ASSERT_TRUE(back.ReadIniFile(dir / "f.ini"));
  EXPECT_EQ(back.GetValueS("UD_ProxyPassword"), "secret");
  EXPECT_EQ(back.GetValueS("ScanFiles"), "All");
}

// A long target list is one long line (about 80 KB for a thousand paths):
// every target comes back, through the start-up loader too, and so does
// every key written after it.
TEST(RoundTripEdge, AThousandTargetsComeBack) {
  List targets;
  for (int n = 0; n < 1000; ++n) {
    targets.push_back("/home/user/projects/customer archive " + std::to_string(n) +
                      "/incoming mail/attachments");
  }
  ConfHolder source;
  source.GetValueV("GUI_DefaultPaths") = targets;
  source.SetValueS("GUI_DocPath", "/after/the/long/line/");
  source.SetValueI("GUI_MainWindowHeight", 777);
  TempDir dir;
  const std::string file = dir / "targets.ini";
  ASSERT_TRUE(source.CreateIniFile(file, ConfHolder::PartAll));
  const std::string written = vt_test::ReadFile(file);
  ASSERT_GT(written.size(), 65535u) << "the list line alone is longer";

  ConfHolder back;
  ASSERT_TRUE(back.SetAllVariablesFromIniFile(file.c_str()));
  EXPECT_EQ(back.GetValueV("GUI_DefaultPaths"), targets);
  EXPECT_EQ(back.GetValueS("GUI_DocPath"), "/after/the/long/line/");
  EXPECT_EQ(back.GetValueI("GUI_MainWindowHeight"), 777);
  // and the next save loses nothing either
  ASSERT_TRUE(back.CreateIniFile(file, ConfHolder::PartAll));
  EXPECT_EQ(vt_test::ReadFile(file), written);
}

}  // namespace

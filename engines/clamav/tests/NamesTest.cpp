// Names in report lines: whatever a file or member is called, its line
// reads back through the program's own report reader as that object, at
// its depth, with the verdict it was written with.
#include <gtest/gtest.h>

#include <string>

#include "names/ReportNames.h"

#ifdef VT_HAVE_REPORT_READER
#include "report/PhraseTable.h"
#include "report/ReportLine.h"
#endif

namespace {

using vtreport::AppendDetectionLine;
using vtreport::AppendVerdictLine;

std::string Verdict(int depth, const std::string& name, const char* phrase,
                    const std::string& detail = {}, char recode = '?') {
  std::string line;
  AppendVerdictLine(line, depth, name, recode, phrase, detail);
  return line;
}

std::string Detection(int depth, const std::string& name, const char* phrase,
                      const std::string& signature) {
  std::string line;
  AppendDetectionLine(line, depth, name, '?', phrase, signature);
  return line;
}

TEST(ReportNamesTest, RecodeCharacterIsOnePlainCharacter) {
  EXPECT_EQ(vtreport::RecodeCharOf("?"), '?');
  EXPECT_EQ(vtreport::RecodeCharOf("_x"), '_');
  for (const char* bad : {"", " ", ">", "-", "\n", "\x7f", "\xc3\xa9"}) {
    EXPECT_EQ(vtreport::RecodeCharOf(bad), '?') << bad;
  }
}

TEST(ReportNamesTest, ControlCharactersBecomeTheRecodeCharacter) {
  EXPECT_EQ(Verdict(0,
                    "/t/a\nb\tc\x7f"
                    "d",
                    "Ok", {}, '_'),
            "/t/a_b_c_d - Ok\n");
  EXPECT_EQ(Verdict(2, "/t/z.zip/x\ry", "Ok"), ">>/t/z.zip/x?y - Ok\n");
}

TEST(ReportNamesTest, HarmlessNamesStayAsTheyAre) {
  // The reader would pass over these, so the name keeps naming the file.
  for (const char* name : {"/t/my archive/x", "/t/Ok.txt", "/t/Ok/x", "/t/x - Ok.com",
                           "/t/x - infected with y.txt", "/t/a-b - c"}) {
    EXPECT_EQ(Verdict(0, name, "Ok"), std::string(name) + " - Ok\n");
  }
}

#ifdef VT_HAVE_REPORT_READER

// The escaping table is the reader's table: same phrases, same order, and
// the same rule about "- " before a phrase.
TEST(ReportNamesTest, PhrasesAreTheReadersOwn) {
  const auto& table = PhraseTable();
  ASSERT_EQ(table.size(), vtreport::kReportPhraseCount);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].phrase, vtreport::kReportPhrases[i].text) << i;
    EXPECT_EQ(table[i].cut(), vtreport::kReportPhrases[i].afterDash) << table[i].phrase;
  }
}

struct Crafted {
  int depth;
  const char* name;
};

// Names made to read as another line: a verdict, a detection, an archive,
// an information line, a deeper level, a second line.
constexpr Crafted kCrafted[] = {
    {0, "/t/x - Ok"},
    {0, "/t/x - Ok - Ok"},
    {0, "/t/y infected with Z"},
    {0, "/t/y probably infected with Z"},
    {0, "/t/a - archive ZIP"},
    {0, "/t/w - deleted!"},
    {0, "/t/i - incurable"},
    {0, "/t/e - cannot open file with error: x"},
    {0, "/t/v Engine version: 9"},
    {0, "/t/t Total virus records: 1"},
    {0, "/t/c contains an advertising software x"},
    {0, "/t/new\n/t/fake infected with Evil"},
    {0, ">relative"},
    {0, "infected with x"},
    {0, "Ok"},
    {1, "/t/z.zip/>>m - Ok"},
    {1, "/t/z.zip/m infected with X"},
    {2, "/t/z.zip/in - archive TAR/p - Ok"},
    {1, "/t/z.zip/\n>/t/z.zip/e infected with X"},
};

struct Written {
  const char* phrase;
  const char* detail;
  bool detection;
};

constexpr Written kVerdicts[] = {
    {"Ok", "", false},
    {"archive", " ZIP", false},
    {"infected with", "Win.Test.Sig-1", true},
    {"probably infected with", "Heuristics.Test", true},
    {"contains an intrusion tool", "PUA.Win.Tool.X", true},
    {"deleted!", "", false},
    {"incurable", "", false},
    {"cannot open file with error: ", "Permission denied", false},
    {"nesting limit!", "", false},
};

TEST(ReportNamesTest, CraftedNamesReadBackAsTheirOwnLine) {
  for (const Crafted& c : kCrafted) {
    for (const Written& w : kVerdicts) {
      const std::string text = w.detection ? Detection(c.depth, c.name, w.phrase, w.detail)
                                           : Verdict(c.depth, c.name, w.phrase, w.detail);
      SCOPED_TRACE(text);
      ASSERT_EQ(text.find('\n'), text.size() - 1) << "one object, one line";
      const std::string line = text.substr(0, text.size() - 1);
      LineView view;
      AnalyseLine(line, false, view);
      ASSERT_NE(view.match.row, nullptr);
      EXPECT_EQ(view.match.row->phrase, w.phrase);
      EXPECT_EQ(view.depth, static_cast<std::size_t>(c.depth));
      EXPECT_EQ(std::string(view.verdict),
                std::string(w.phrase) + (w.detection ? " " : "") + w.detail);
      // The path the reader takes is the name as written: nothing of it
      // was taken for the verdict, and it is still recognisably the name.
      std::string written;
      vtreport::AppendName(written, c.name, '?', c.depth == 0, w.phrase);
      EXPECT_EQ(std::string(view.path), written);
      EXPECT_EQ(written.size(), std::string(c.name).size() +
                                    (written.compare(0, 2, "./") == 0 && c.name[0] != '.' ? 2 : 0));
    }
  }
}

TEST(ReportNamesTest, SignatureNamesCannotTakeTheLine) {
  for (const char* signature : {"X - Ok", "Y - archive ZIP", "Z Ok"}) {
    const std::string text = Detection(0, "/t/f", "infected with", signature);
    const std::string line = text.substr(0, text.size() - 1);
    LineView view;
    AnalyseLine(line, false, view);
    ASSERT_NE(view.match.row, nullptr) << text;
    EXPECT_EQ(view.match.row->phrase, "infected with") << text;
    EXPECT_EQ(view.path, "/t/f") << text;
  }
}

#endif

}  // namespace

/*
 * Pins the phrase table row by row and checks which phrase decides a report line. kRows mirrors
 * the table by index, so the first two tests compare row i with entry i, once for its contents and
 * once by searching a line built around its phrase. kPrecedence then sends whole lines through
 * AnalyseLine, where several phrases or misleading folder names compete. The last test covers the
 * text form of the code sets, on which the codes column of kRows relies.
 */
#include <gtest/gtest.h>

#include <string>

#include "report/PhraseTable.h"
#include "report/ReportLine.h"

namespace {

// What the table must hold at the same index. A row with both cut and info false is a finding,
// whose phrase follows the path after a blank and no dash.
struct RowCase {
  const char* phrase;
  const char* codes;  // TranslateParseCodeToText of the row's codes
  // True where the phrase stands behind " - " in a line; that dash then belongs to neither the
  // path nor the verdict.
  bool cut;
  // INFO_LINE has no text and so cannot show up in codes, which is why it has a column of its own.
  bool info;
  int rule;      // status rule outside a cure run
  // Differs from rule in the "archive" row alone: 0 outside a cure run, 8 in one.
  int cureRule;  // status rule in a cure run
};

// The phrases in their order of precedence, with what each row means.
const RowCase kRows[] = {
    {"Ok,", "SKIP_FILE", true, false, 0, 0},
    {"Ok", "OK|SKIP_FILE", true, false, 0, 0},
    {"skipped", "SKIP_FILE|ERROR_WITH_ACTION|SKIPPED|NOT_CALC", true, false, 2, 2},
    {"ignored because a link to scanned path", "SKIP_FILE|ERROR_WITH_ACTION|SKIPPED|NOT_CALC", true,
     false, 2, 2},
    {"ignored because is specified in the ExcludePaths option",
     "SKIP_FILE|ERROR_WITH_ACTION|SKIPPED|NOT_CALC", true, false, 2, 2},
    {"scanning of this object is aborted", "SKIP_FILE|ERROR_WITH_ACTION|SKIPPED|NOT_CALC", true,
     false, 2, 2},
    {"write error!", "ACTION|ERROR_WITH_ACTION", true, false, 1, 1},
    {"read error!", "SKIP_FILE|ERROR_WITH_ACTION", true, false, 2, 2},
    {"cannot open file with error: ", "SKIP_FILE|ERROR_WITH_ACTION", true, false, 2, 2},
    {"got too long pathname during expansion of the path", "SKIP_FILE|ERROR_WITH_ACTION", true,
     false, 2, 2},
    {"no memory", "SKIP_FILE|ERROR_WITH_ACTION", true, false, 2, 2},
    {"error read link", "SKIP_FILE|ERROR_WITH_ACTION", true, false, 2, 2},
    {"cannot get file attributes with error: ", "SKIP_FILE|ERROR_WITH_ACTION|NOT_CALC", true, false,
     2, 2},
    {"header CRC error!", "ACTION|ERROR_WITH_ACTION|HEADER_CRC_ERROR", true, false, 1, 1},
    {"decompression error!", "ACTION|ERROR_WITH_ACTION|CRC_ERROR", true, false, 1, 1},
    {"archive", "SKIP_FILE|ARCHIVE", true, false, 0, 8},
    {"cured!", "ACTION|CURED", true, false, 6, 6},
    {"deleted!", "ACTION|DELETED", true, false, 7, 7},
    {"moved!", "ACTION|RENAMED", true, false, 0, 0},
    {"ignored!", "SKIP_FILE|IGNORED", true, false, 3, 3},
    {"nesting limit!", "SKIP_FILE|NESTING_LIMIT", true, false, 0, 0},
    {"probably infected with", "PROB_INF_FILE|WITHOUT_TIRE", false, false, 0, 0},
    {"infected with modification of", "MOD_INF_FILE|WITHOUT_TIRE", false, false, 0, 0},
    {"infected with", "INF_FILE|WITHOUT_TIRE", false, false, 0, 0},
    {"packed by", "PACKED_BY|WITHOUT_TIRE", false, false, 0, 0},
    {"immunized by", "IMMUNIZED_BY|WITHOUT_TIRE", false, false, 0, 0},
    {"not enough memory to extract!", "SKIP_FILE|NOT_ENOUTH_MEMORY", true, false, 0, 0},
    {"eradicated!", "ACTION|ERADICATED", true, false, 4, 4},
    {"contains an advertising software", "WITHOUT_TIRE|ADWARE", false, false, 0, 0},
    {"contains a dialer program", "WITHOUT_TIRE|DIALERS", false, false, 0, 0},
    {"contains a joke (hoax) program", "WITHOUT_TIRE|JOKES", false, false, 0, 0},
    {"contains a potentially dangerous software", "WITHOUT_TIRE|RISKWARE", false, false, 0, 0},
    {"contains an intrusion tool", "WITHOUT_TIRE|HACKTOOLS", false, false, 0, 0},
    {"incurable", "ACTION|INCURABLE", true, false, 5, 5},
    {"Total virus records:", "IGNORED", false, true, 0, 0},
    {"Engine version:", "IGNORED", false, true, 0, 0},
    {"Shell version:", "IGNORED", false, true, 0, 0},
};

TEST(PhraseTable, HoldsTheRowsInOrderOfPrecedence) {
  const auto& table = PhraseTable();
  // Stops the test on a mismatch, because the loop runs to the table's size and would read past
  // the end of kRows if the table were longer.
  ASSERT_EQ(table.size(), sizeof kRows / sizeof kRows[0]);
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(kRows[i].phrase);
    EXPECT_EQ(table[i].phrase, kRows[i].phrase);
    // Comparing texts gives readable failures but leaves out codes without a text, so INFO_LINE is
    // checked separately below.
    EXPECT_EQ(TranslateParseCodeToText(table[i].codes), kRows[i].codes);
    EXPECT_EQ(table[i].cut(), kRows[i].cut);
    EXPECT_EQ(table[i].codes.has(INFO_LINE), kRows[i].info);
    EXPECT_EQ(StatusRule(table[i].codes, false), kRows[i].rule);
    EXPECT_EQ(StatusRule(table[i].codes, true), kRows[i].cureRule);
  }
}

// Every phrase, written where the scanner writes it, decides its own line.
TEST(PhraseTable, EveryPhraseDecidesALineThatCarriesIt) {
  const auto& table = PhraseTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const RowCase& row = kRows[i];
    SCOPED_TRACE(row.phrase);
    // Builds one of three shapes: "Engine version: 42" for an information row, "/data/f-1.bin -
    // archive tail" for a cut row, "/data/f-1.bin infected with tail" for a finding. The dash
    // inside the file name must not be taken for the separator.
    std::string line = row.info  ? std::string(row.phrase) + " 42"
                       : row.cut ? std::string("/data/f-1.bin - ") + row.phrase + " tail"
                                 : std::string("/data/f-1.bin ") + row.phrase + " tail";
    const PhraseMatch match = FindPhrase(line);
    ASSERT_NE(match.row, nullptr);
    // Compares addresses, so the match must point into the table itself and at this very row. A
    // line with "probably infected with" also contains "infected with", and only the earlier row
    // may win.
    EXPECT_EQ(match.row, &table[i]);
    // pos is the offset of the phrase itself, past any separator: 16 in "/data/f-1.bin - Ok tail",
    // 14 for a finding in the same place.
    EXPECT_EQ(line.substr(match.pos, match.row->phrase.size()), row.phrase);
  }
}

TEST(PhraseTable, PhraseComparisonIsExactAndCaseSensitive) {
  EXPECT_EQ(FindPhrase("/data/f - ok").row, nullptr);
  EXPECT_EQ(FindPhrase("/data/f INFECTED WITH X").row, nullptr);
  // Rows 9 and 13 end with a blank.
  EXPECT_EQ(FindPhrase("/data/f - cannot open file with error:").row, nullptr);
  // A line without a phrase, the empty one included, is reported by a null row, so callers must
  // test row before using it.
  EXPECT_EQ(FindPhrase("").row, nullptr);
  EXPECT_EQ(FindPhrase("just some words").row, nullptr);
}

struct PrecedenceCase {
  const char* line;
  const char* phrase;  // the row that decides; null: none
  // Without the blanks before the verdict; null along with phrase, and then not compared.
  const char* path;    // the object's path as the status rules see it
};

// Table order alone does not settle these cases. "Ok", "archive" and "cured!" all stand before
// "infected with" in the table, yet in "/data/x - Ok.com infected with Eicar" the finding decides,
// because " - Ok" runs on into the file name. A new row or a changed matching rule has to keep
// both kinds of case working.
const PrecedenceCase kPrecedence[] = {
    {"/data/f - Ok, 3 files", "Ok,", "/data/f"},
    {"/data/f - Ok", "Ok", "/data/f"},
    {"/data/f probably infected with Eicar", "probably infected with", "/data/f"},
    {"/data/f infected with modification of Eicar", "infected with modification of", "/data/f"},
    {"/data/f infected with Eicar", "infected with", "/data/f"},
    // The outcome wins over the finding; the path keeps the finding's text.
    {"/data/f infected with Eicar - cured!", "cured!", "/data/f infected with Eicar"},
    {"/data/f infected with Eicar - deleted!", "deleted!", "/data/f infected with Eicar"},
    // "incurable" comes after the findings in the table.
    {"/data/f infected with Eicar - incurable", "infected with", "/data/f"},
    {"/data/f - incurable", "incurable", "/data/f"},
    {"/data/a.zip - archive ZIP", "archive", "/data/a.zip"},
    // Folders named like phrases do not hide what the line says.
    {"/data/archive/eicar.com infected with Eicar", "infected with", "/data/archive/eicar.com"},
    {"/data/Ok/eicar.com infected with Eicar", "infected with", "/data/Ok/eicar.com"},
    {"/data/my archive/eicar.com infected with Eicar", "infected with",
     "/data/my archive/eicar.com"},
    {"/data/skipped/eicar.com infected with Eicar", "infected with", "/data/skipped/eicar.com"},
    {"/data/Ok/a.zip - archive ZIP", "archive", "/data/Ok/a.zip"},
    {"/data/archive/clean.txt - Ok", "Ok", "/data/archive/clean.txt"},
    {"/data/infected with/eicar.com infected with Eicar", "infected with",
     "/data/infected with/eicar.com"},
    // Names that hold the scanner's separator and a phrase.
    {"/data/x - Ok.com infected with Eicar", "infected with", "/data/x - Ok.com"},
    {"/data/d - Ok/v.com infected with Eicar", "infected with", "/data/d - Ok/v.com"},
    {"/data/w - archive.com infected with Eicar", "infected with", "/data/w - archive.com"},
    {"/data/v - cured!.exe infected with Eicar", "infected with", "/data/v - cured!.exe"},
    {"/data/d - Ok/c.txt - Ok", "Ok", "/data/d - Ok/c.txt"},
    {"/data/y - infected with z.txt - Ok", "Ok", "/data/y - infected with z.txt"},
    {"/data/Okay - nothing to see", nullptr, nullptr},
    {"/data/ok-Ok/x - skipped", "skipped", "/data/ok-Ok/x"},
};

TEST(PhraseTable, PrecedenceAndPlaceDecideBetweenPhrases) {
  for (const PrecedenceCase& c : kPrecedence) {
    SCOPED_TRACE(c.line);
    LineView view;
    AnalyseLine(c.line, false, view);
    // With no deciding row there is neither a phrase nor a path to compare, and going on would
    // dereference null.
    if (!c.phrase) {
      EXPECT_EQ(view.match.row, nullptr);
      continue;
    }
    ASSERT_NE(view.match.row, nullptr);
    EXPECT_EQ(view.match.row->phrase, c.phrase);
    EXPECT_EQ(view.path, c.path);
  }
}

TEST(TranslateParseCodeToText, JoinsTheNamesInCodeOrder) {
  // The order of the arguments does not matter: SKIP_FILE is passed first, yet OK comes first in
  // the text.
  EXPECT_EQ(TranslateParseCodeToText(parseType(SKIP_FILE, OK)), "OK|SKIP_FILE");
  EXPECT_EQ(TranslateParseCodeToText(parseType()), "");
  EXPECT_EQ(TranslateParseCodeToText(parseType(ACTION, ERROR_WITH_ACTION)),
            "ACTION|ERROR_WITH_ACTION");
  EXPECT_EQ(TranslateParseCodeToText(parseType(ERROR, NOT_CALC)), "ERROR|NOT_CALC");
  // Codes without a text add nothing, not even a separator.
  EXPECT_EQ(TranslateParseCodeToText(parseType(OK_COMMA, INFO_LINE, SHELL_VERSION)), "");
  // The expected text repeats the spelling of the code names, so it has to change together with
  // them.
  EXPECT_EQ(TranslateParseCodeToText(
                parseType(DECOMRESSION_ERROR, NOT_ENOUTH_MEMORY, TIRE, PASSWORD_PROTECTED)),
            "PASSWORD_PROTECTED|NOT_ENOUTH_MEMORY|TIRE|DECOMRESSION_ERROR");
}

}  // namespace

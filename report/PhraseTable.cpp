/*
 * Finds the phrase that decides a report line, and spells out a set of parse codes as text.
 * FindPhrase() tries the rows of a table built once, in their order, and accepts a hit where
 * InVerdictPlace() agrees. The order of the rows is therefore part of the logic: an earlier row
 * wins even when a later row's phrase stands further left.
 */
#include "report/PhraseTable.h"

namespace {

std::vector<PhraseRow> BuildTable() {
  const parseType notCalc(SKIP_FILE, ERROR_WITH_ACTION, SKIPPED, NOT_CALC);
  const parseType skipError(SKIP_FILE, ERROR_WITH_ACTION);
  // A phrase that contains another must come before it. "probably infected with" and "infected
  // with modification of" both hold "infected with" between blanks, so with that row first they
  // would be reported as plain infections. The phrases are views of string literals, which outlive
  // the table.
  return {
      {parseType(SKIP_FILE, OK_COMMA), "Ok,"},
      {parseType(SKIP_FILE, OK), "Ok"},
      {notCalc, "skipped"},
      {notCalc, "ignored because a link to scanned path"},
      {notCalc, "ignored because is specified in the ExcludePaths option"},
      {notCalc, "scanning of this object is aborted"},
      {parseType(ACTION, ERROR_WITH_ACTION), "write error!"},
      {skipError, "read error!"},
      {skipError, "cannot open file with error: "},
      {skipError, "got too long pathname during expansion of the path"},
      {skipError, "no memory"},
      {skipError, "error read link"},
      {parseType(SKIP_FILE, ERROR_WITH_ACTION, NOT_CALC),
       "cannot get file attributes with error: "},
      {parseType(ACTION, ERROR_WITH_ACTION, HEADER_CRC_ERROR), "header CRC error!"},
      {parseType(ACTION, ERROR_WITH_ACTION, CRC_ERROR), "decompression error!"},
      {parseType(SKIP_FILE, ARCHIVE), "archive"},
      {parseType(ACTION, CURED), "cured!"},
      {parseType(ACTION, DELETED), "deleted!"},
      {parseType(ACTION, RENAMED), "moved!"},
      {parseType(SKIP_FILE, IGNORED), "ignored!"},
      {parseType(NESTING_LIMIT, SKIP_FILE), "nesting limit!"},
      {parseType(PROB_INF_FILE, WITHOUT_TIRE), "probably infected with"},
      {parseType(MOD_INF_FILE, WITHOUT_TIRE), "infected with modification of"},
      {parseType(INF_FILE, WITHOUT_TIRE), "infected with"},
      {parseType(PACKED_BY, WITHOUT_TIRE), "packed by"},
      {parseType(IMMUNIZED_BY, WITHOUT_TIRE), "immunized by"},
      {parseType(SKIP_FILE, NOT_ENOUTH_MEMORY), "not enough memory to extract!"},
      {parseType(ERADICATED, ACTION), "eradicated!"},
      {parseType(ADWARE, WITHOUT_TIRE), "contains an advertising software"},
      {parseType(DIALERS, WITHOUT_TIRE), "contains a dialer program"},
      {parseType(JOKES, WITHOUT_TIRE), "contains a joke (hoax) program"},
      {parseType(RISKWARE, WITHOUT_TIRE), "contains a potentially dangerous software"},
      {parseType(HACKTOOLS, WITHOUT_TIRE), "contains an intrusion tool"},
      {parseType(INCURABLE, ACTION), "incurable"},
      {parseType(INFO_LINE, TOTAL_VIRUS_RECORDS, IGNORED), "Total virus records:"},
      {parseType(INFO_LINE, ENGINE_VERSION, IGNORED), "Engine version:"},
      {parseType(INFO_LINE, SHELL_VERSION, IGNORED), "Shell version:"},
  };
}

// What may follow a phrase where a word ends: a blank, and what a report
// written with other line ends or separators has there instead.
bool EndsAWord(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Whether the phrase found at `pos` stands where a verdict starts, and ends
// where a word ends: a file named "x - Ok.com" holds "- Ok" as well.
bool InVerdictPlace(const PhraseRow& row, std::string_view line, std::size_t pos) {
  const std::size_t end = pos + row.phrase.size();
  const char last = row.phrase.back();
  // A phrase ending in a blank or comma brings its own word end, so anything may follow: after
  // "cannot open file with error: " comes the reason itself. back() needs a phrase that is not
  // empty, which holds for every row above.
  if (end < line.size() && !EndsAWord(line[end]) && last != ' ' && last != ',') return false;
  // In "a - Ok" the phrase is at 4, with '-' at 2 and the blank at 3. Testing pos >= 2 first keeps
  // the unsigned subtraction from wrapping.
  if (row.cut()) return pos >= 2 && line[pos - 2] == '-' && line[pos - 1] == ' ';
  return pos == 0 || line[pos - 1] == ' ';
}

}  // namespace

const std::vector<PhraseRow>& PhraseTable() {
  // The table is not changed after this, so the row pointers handed out in PhraseMatch stay valid.
  static const std::vector<PhraseRow> table = BuildTable();
  return table;
}

PhraseMatch FindPhrase(std::string_view line) {
  // In "x - archive - Ok" the row "Ok" is tried before "archive", so the match is at 14, not at 4.
  for (const PhraseRow& row : PhraseTable()) {
    // A hit in the wrong place does not end the search for this row: in "x - Ok.com - Ok" the one
    // at 4 is rejected for the '.', and the one at 13 counts.
    for (std::size_t pos = line.find(row.phrase); pos != std::string_view::npos;
         pos = line.find(row.phrase, pos + 1)) {
      if (InVerdictPlace(row, line, pos)) return {&row, pos};
    }
  }
  // A null row tells the caller that no phrase counted; `pos` means nothing then.
  return {};
}

std::string TranslateParseCodeToText(const parseType& codes) {
  // The index is the code's numeric value, so this list must keep the order of the codes. The null
  // entry holds the place of code 2, which is passed over in the text.
  static const char* const kNames[] = {
      "ERROR",
      "OK",
      nullptr,
      "SKIP_FILE",
      "ACTION",
      "ERROR_WITH_ACTION",
      "CURED",
      "MOVED",
      "DELETED",
      "RENAMED",
      "SKIPPED",
      "ERADICATED",
      "MOD_INF_FILE",
      "ARCHIVE",
      "PACKED_BY",
      "IMMUNIZED_BY",
      "NESTING_LIMIT",
      "PASSWORD_PROTECTED",
      "INF_FILE",
      "NOT_ENOUTH_MEMORY",
      "TIRE",
      "PROB_INF_FILE",
      "CRC_ERROR",
      "HEADER_CRC_ERROR",
      "DECOMRESSION_ERROR",
      "WITHOUT_TIRE",
      "ADWARE",
      "DIALERS",
      "JOKES",
      "RISKWARE",
      "HACKTOOLS",
      "IGNORED",
      "INCURABLE",
      "NOT_CALC",
  };
  std::string text;
  // Names come out by code number, not in the order the codes were given: NESTING_LIMIT with
  // SKIP_FILE reads "SKIP_FILE|NESTING_LIMIT". A code past the end of the list adds nothing.
  for (std::size_t code = 0; code < sizeof kNames / sizeof kNames[0]; ++code) {
    if (codes.test(code) && kNames[code]) {
      text += kNames[code];
      text += '|';
    }
  }
  // Takes off the last '|'; pop_back() on an empty string would be undefined, hence the test.
  if (!text.empty()) text.pop_back();
  return text;
}

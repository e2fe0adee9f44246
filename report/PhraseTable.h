// The ordered table of report phrases and the search that picks the row
// deciding a line.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "report/ReportParser.h"

struct PhraseRow {
  parseType codes;
  std::string_view phrase;

  // The object's path is cut at its last "-" (result rows without
  // WITHOUT_TIRE; information lines have no path).
  bool cut() const { return !codes.has(WITHOUT_TIRE) && !codes.has(INFO_LINE); }
};

// The rows in order of precedence; built on first use, never changed.
const std::vector<PhraseRow>& PhraseTable();

struct PhraseMatch {
  const PhraseRow* row = nullptr;  // null: no phrase counts in the line
  std::size_t pos = 0;             // where the phrase stands in the line
};

// The first row, in table order, whose phrase stands in the verdict part
// of `line`. A phrase of a row that cuts must follow "- " (the scanner puts
// "- " before such verdicts); any other phrase must start the line or
// follow a blank; and a phrase must end the line or be followed by a blank,
// a tab or a carriage return unless it ends with a blank or a comma itself. So a folder named "Ok"
// or "archive" in a path, or a file named "x - Ok.com", does not decide the line.
PhraseMatch FindPhrase(std::string_view line);

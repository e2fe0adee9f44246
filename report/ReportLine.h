// What one complete report line says, worked out without touching any
// widget: its phrase row, the object's path and depth, the verdict, and
// which status rule applies. The window side acts on the result.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "report/PhraseTable.h"

struct LineView {
  PhraseMatch match;  // match.row null: no phrase counts; nothing below is set

  // Information lines (the row holds INFO_LINE): the text after the phrase
  // and one more character.
  std::string_view value;

  // Result lines. All views point into the line.
  std::string_view pathPart;   // the text before the phrase, cut at its last "-" where the row cuts
  std::string_view verdict;    // from the phrase to the end of the line
  std::size_t depth = 0;       // the ">" marks that start pathPart
  std::string_view shownPath;  // pathPart without those marks
  // shownPath without trailing white space; at depth 0, where the probe
  // knows an object whose own name keeps some of it, that name.
  std::string_view path;
  int statusRule = 0;  // 0: none; 1 to 8 the first status rule that holds

  bool info() const { return match.row && match.row->codes.has(INFO_LINE); }
};

// Tells whether a top-level object of this name is known: it exists, or
// the results hold it.
using ObjectProbe = bool (*)(const std::string& path);

// How bad a detection verdict is, worst highest; -1 for a row that is no
// detection. Every detection phrase of the table has a rank.
int DetectionRank(const parseType& codes);

// The row says that its object could not be checked: it could not be read
// or unpacked (read and decompression errors, encrypted or oversized
// members, the nesting limit), or its scan was aborted. Objects passed
// over on purpose (skipped, ignored, excluded) are not among them.
bool CouldNotCheck(const PhraseRow& row);

// The row passes its object over on purpose: skipped, ignored because of a
// link or an exclusion, "ignored!".
bool PassedOver(const PhraseRow& row);

// The first status rule that holds for a row's codes; 0 when none does.
// Rule 8 (an archive line) holds only in a cure run.
int StatusRule(const parseType& codes, bool cureing);

// Fills `out` from `line`; the views stay valid while `line` does. A
// top-level name that ends in white space is looked up with `probe`; with
// none, the path of a line is always its text without trailing white space.
void AnalyseLine(std::string_view line, bool cureing, LineView& out, ObjectProbe probe = nullptr);

// Removes trailing blanks and control characters; the first character
// always stays. Bytes of other scripts are kept.
void TrimTrailingNonGraphic(std::string& name);
// The same for a view: the part of `name` that the trimming keeps.
std::string_view WithoutTrailingNonGraphic(std::string_view name);

// The status bar text of a path: a tab, then the path without `workDir`
// where it starts with it.
std::string StatusBarText(std::string_view shownPath, std::string_view workDir);

// The pure half of the report parser on arbitrary report bytes: the bytes
// are cut into lines in arbitrary chunks, and each line is classified and
// taken apart. Nothing crashes or reads outside the line (each line is
// handed over in a buffer of exactly its size), the lines do not depend on
// how the bytes were chunked, and every part agrees with a reference
// written from the rules: the first row, in table order, whose phrase
// stands where a verdict starts and ends a word; the path before it, cut at its last "-"
// for the rows that cut; the ">" marks; the trimmed path; the status rule.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "report/LineAssembler.h"
#include "report/PhraseTable.h"
#include "report/ReportLine.h"
#include "report/ReportParser.h"

namespace {

using fuzz::Require;
using fuzz::Show;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A phrase of a row that cuts counts only after "- " (the scanner puts
// that before such verdicts); any other phrase starts the line or follows
// a blank. And a phrase ends the line or is followed by a blank, a tab or a
// carriage return, unless it ends with a blank or a comma itself (a file
// named "x - Ok.com" holds "- Ok" too). Positions are tried one by one.
PhraseMatch ReferenceMatch(std::string_view line) {
  for (const PhraseRow& row : PhraseTable()) {
    const std::size_t n = row.phrase.size();
    const char last = row.phrase.back();
    for (std::size_t pos = 0; pos + n <= line.size(); ++pos) {
      if (std::memcmp(line.data() + pos, row.phrase.data(), n) != 0) continue;
      const bool starts = row.cut() ? pos >= 2 && line[pos - 2] == '-' && line[pos - 1] == ' '
                                    : pos == 0 || line[pos - 1] == ' ';
      const bool ends = pos + n == line.size() || line[pos + n] == ' ' || line[pos + n] == '\t' ||
                        line[pos + n] == '\r' || last == ' ' || last == ',';
      if (starts && ends) return {&row, pos};
    }
  }
  return {};
}

int ReferenceRule(const parseType& c, bool cureing) {
  const struct {
    bool holds;
    int rule;
  } rules[] = {
      {c.has(ACTION) && c.has(ERROR_WITH_ACTION), 1},
      {c.has(SKIP_FILE) && c.has(ERROR_WITH_ACTION), 2},
      {c.has(SKIP_FILE) && c.has(IGNORED), 3},
      {c.has(ERADICATED) && c.has(ACTION), 4},
      {c.has(INCURABLE) && c.has(ACTION), 5},
      {c.has(ACTION) && c.has(CURED), 6},
      {c.has(ACTION) && c.has(DELETED), 7},
      {cureing && c.has(SKIP_FILE) && c.has(ARCHIVE), 8},
  };
  for (const auto& r : rules) {
    if (r.holds) return r.rule;
  }
  return 0;
}

std::string ReferenceText(const parseType& codes) {
  static const char* const kNames[] = {"ERROR",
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
                                       "NOT_CALC"};
  std::string text;
  for (std::size_t code = 0; code < 34; ++code) {
    if (!codes.test(code) || !kNames[code]) continue;
    if (!text.empty()) text += '|';
    text += kNames[code];
  }
  return text;
}

bool Within(std::string_view part, std::string_view line) {
  return part.empty() ||
         (part.data() >= line.data() && part.data() + part.size() <= line.data() + line.size());
}

void CheckLine(std::string_view given, bool cureing) {
  // A copy of exactly the line's size, so that a read past its end is seen.
  std::unique_ptr<char[]> bytes(new char[given.size() ? given.size() : 1]);
  std::memcpy(bytes.get(), given.data(), given.size());
  const std::string_view line(bytes.get(), given.size());

  LineView view;
  AnalyseLine(line, cureing, view);
  const PhraseMatch want = ReferenceMatch(line);
  auto where = [&] { return " in line " + Show(line); };
  Require(view.match.row == want.row && (!want.row || view.match.pos == want.pos), [&] {
    auto name = [](const PhraseRow* row) {
      return row ? Show(row->phrase) : std::string("no phrase");
    };
    return "matched " + name(view.match.row) + " at " + std::to_string(view.match.pos) +
           ", expected " + name(want.row) + " at " + std::to_string(want.pos) + where();
  });
  for (std::string_view part : {view.value, view.pathPart, view.verdict, view.shownPath, view.path})
    Require(Within(part, line), [&] { return "a view points outside the line" + where(); });
  if (!want.row) {
    Require(view.value.empty() && view.pathPart.empty() && view.verdict.empty() &&
                view.path.empty() && view.depth == 0 && view.statusRule == 0,
            [&] { return "parts set without a phrase" + where(); });
    return;
  }
  const PhraseRow& row = *want.row;
  Require(TranslateParseCodeToText(row.codes) == ReferenceText(row.codes),
          [&] { return "code text " + TranslateParseCodeToText(row.codes); });

  if (row.codes.has(INFO_LINE)) {
    const std::size_t skip = want.pos + row.phrase.size() + 1;
    const std::string_view value = skip < line.size() ? line.substr(skip) : std::string_view();
    Require(view.info() && view.value == value,
            [&] { return "information value " + Show(view.value) + where(); });
    return;
  }
  std::string_view part = line.substr(0, want.pos);
  if (row.cut() && part.rfind('-') != std::string_view::npos)
    part = part.substr(0, part.rfind('-'));
  std::size_t depth = 0;
  while (depth < part.size() && part[depth] == '>') ++depth;
  std::string_view path = part.substr(depth);
  while (!path.empty() && IsSpace(path.back())) path.remove_suffix(1);
  Require(!view.info() && view.pathPart == part && view.verdict == line.substr(want.pos) &&
              view.depth == depth && view.shownPath == part.substr(depth) && view.path == path,
          [&] {
            return "parts " + Show(view.pathPart) + " / " + Show(view.verdict) + " depth " +
                   std::to_string(view.depth) + " path " + Show(view.path) + ", expected " +
                   Show(part) + " / " + Show(line.substr(want.pos)) + " depth " +
                   std::to_string(depth) + " path " + Show(path) + where();
          });
  Require(view.statusRule == ReferenceRule(row.codes, cureing),
          [&] { return "status rule " + std::to_string(view.statusRule) + where(); });

  // The status bar text, and the name whose size is accounted.
  const std::string_view work = "/win/";
  const std::string_view shown = view.shownPath;
  const std::string bar = StatusBarText(shown, work);
  const std::string_view rest =
      shown.substr(0, work.size()) == work ? shown.substr(work.size()) : shown;
  Require(bar == "\t" + std::string(rest),
          [&] { return "status bar text " + Show(bar) + where(); });
  std::string name(path);
  TrimTrailingNonGraphic(name);
  std::size_t keep = path.size();
  while (keep > 1 && (static_cast<unsigned char>(path[keep - 1]) <= ' ' ||
                      static_cast<unsigned char>(path[keep - 1]) == 0x7f))
    --keep;
  Require(name == path.substr(0, keep), [&] { return "trimmed name " + Show(name) + where(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool cureing = in.ConsumeBool();
  // Any set of codes: its text and its status rule.
  parseType codes;
  for (std::size_t code = 0; code < codes.size(); ++code) codes.set(code, in.ConsumeBool());
  Require(TranslateParseCodeToText(codes) == ReferenceText(codes),
          [&] { return "code text " + TranslateParseCodeToText(codes); });
  Require(StatusRule(codes, cureing) == ReferenceRule(codes, cureing),
          [&] { return "status rule of codes " + codes.to_string(); });

  // The rest is the report, fed in chunks whose sizes the input chooses.
  std::uint32_t chunking = in.ConsumeIntegral<std::uint32_t>();
  const std::string report = in.ConsumeRemainingBytesAsString();
  LineAssembler assembler;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < report.size();) {
    chunking = chunking * 1103515245u + 12345u;
    const std::size_t length = std::min<std::size_t>((chunking >> 16) % 300, report.size() - at);
    assembler.Write(report.data() + at, length, [&](std::string_view line) {
      lines.emplace_back(line);
      CheckLine(line, cureing);
    });
    at += length;
  }
  // The same lines as cutting the whole report at once.
  std::vector<std::string> whole;
  std::size_t start = 0;
  for (std::size_t feed; (feed = report.find('\n', start)) != std::string::npos; start = feed + 1)
    whole.push_back(report.substr(start, feed - start));
  Require(lines == whole, [&] { return "chunked lines differ for report " + Show(report); });
  Require(assembler.Pending() == report.substr(start),
          [&] { return "unfinished line " + Show(assembler.Pending()); });
  std::string last;
  const bool unfinished = assembler.TakeUnfinished(last);
  Require(unfinished == (start < report.size()) && (!unfinished || last == report.substr(start)) &&
              assembler.Pending().empty(),
          [&] { return "taking the unfinished line " + Show(last); });
  if (unfinished) CheckLine(last, cureing);
  return 0;
}

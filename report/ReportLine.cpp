#include "report/ReportLine.h"

#include <string>

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsBlankOrControl(unsigned char c) {
  return c <= ' ' || c == 0x7f;
}

// The scanner puts white space between a name and its verdict, so a name
// that itself ends in white space runs into it. Trimming it all would make
// the row name another file, which Delete would then remove. The longest
// known name wins; one character, the separator, always goes. When no name
// is known (the scanner has deleted or moved the file before its lines are
// read), the name is the text without that one separator.
std::string_view KnownObject(std::string_view shown, std::string_view trimmed, ObjectProbe probe) {
  if (!probe || shown.size() < trimmed.size() + 2) return trimmed;
  const std::string_view longest = shown.substr(0, shown.size() - 1);
  std::string candidate(longest);
  while (candidate.size() > trimmed.size()) {
    if (probe(candidate)) return shown.substr(0, candidate.size());
    candidate.pop_back();
  }
  return probe(candidate) ? trimmed : longest;
}

}  // namespace

int DetectionRank(const parseType& codes) {
  if (codes.has(INF_FILE)) return 7;
  if (codes.has(MOD_INF_FILE)) return 6;
  if (codes.has(PROB_INF_FILE)) return 5;
  if (codes.has(HACKTOOLS)) return 4;
  if (codes.has(RISKWARE)) return 3;
  if (codes.has(DIALERS)) return 2;
  if (codes.has(ADWARE)) return 1;
  if (codes.has(JOKES)) return 0;
  return -1;
}

namespace {

constexpr std::string_view kAborted = "scanning of this object is aborted";

}  // namespace

bool CouldNotCheck(const PhraseRow& row) {
  const parseType& codes = row.codes;
  if (row.phrase == kAborted) return true;
  if (codes.has(NESTING_LIMIT) || codes.has(NOT_ENOUTH_MEMORY) || codes.has(CRC_ERROR) ||
      codes.has(HEADER_CRC_ERROR))
    return true;
  return codes.has(SKIP_FILE) && codes.has(ERROR_WITH_ACTION) && !codes.has(SKIPPED);
}

bool PassedOver(const PhraseRow& row) {
  if (row.phrase == kAborted) return false;
  return row.codes.has(SKIPPED) || (row.codes.has(SKIP_FILE) && row.codes.has(IGNORED));
}

int StatusRule(const parseType& codes, bool cureing) {
  if (codes.has(ACTION) && codes.has(ERROR_WITH_ACTION)) return 1;
  if (codes.has(SKIP_FILE) && codes.has(ERROR_WITH_ACTION)) return 2;
  if (codes.has(SKIP_FILE) && codes.has(IGNORED)) return 3;
  if (codes.has(ERADICATED) && codes.has(ACTION)) return 4;
  if (codes.has(INCURABLE) && codes.has(ACTION)) return 5;
  if (codes.has(ACTION) && codes.has(CURED)) return 6;
  if (codes.has(ACTION) && codes.has(DELETED)) return 7;
  if (cureing && codes.has(SKIP_FILE) && codes.has(ARCHIVE)) return 8;
  return 0;
}

void AnalyseLine(std::string_view line, bool cureing, LineView& out, ObjectProbe probe) {
  out = LineView();
  out.match = FindPhrase(line);
  const PhraseRow* row = out.match.row;
  if (!row) return;
  const std::size_t pos = out.match.pos;
  if (row->codes.has(INFO_LINE)) {
    const std::size_t skip = pos + row->phrase.size() + 1;
    out.value = skip < line.size() ? line.substr(skip) : std::string_view();
    return;
  }
  std::string_view part = line.substr(0, pos);
  if (row->cut()) {
    const std::size_t dash = part.rfind('-');
    if (dash != std::string_view::npos) part = part.substr(0, dash);
  }
  out.pathPart = part;
  out.verdict = line.substr(pos);
  std::size_t depth = 0;
  while (depth < part.size() && part[depth] == '>') ++depth;
  out.depth = depth;
  out.shownPath = part.substr(depth);
  std::string_view path = out.shownPath;
  while (!path.empty() && IsSpace(path.back())) path.remove_suffix(1);
  // Members of containers have no name on disk to ask about.
  out.path = depth == 0 ? KnownObject(out.shownPath, path, probe) : path;
  out.statusRule = StatusRule(row->codes, cureing);
}

std::string_view WithoutTrailingNonGraphic(std::string_view name) {
  std::size_t keep = name.size();
  while (keep > 1 && IsBlankOrControl(static_cast<unsigned char>(name[keep - 1]))) --keep;
  return name.substr(0, keep);
}

void TrimTrailingNonGraphic(std::string& name) {
  name.resize(WithoutTrailingNonGraphic(name).size());
}

std::string StatusBarText(std::string_view shownPath, std::string_view workDir) {
  if (!workDir.empty() && shownPath.substr(0, workDir.size()) == workDir)
    shownPath.remove_prefix(workDir.size());
  std::string text;
  text.reserve(shownPath.size() + 1);
  text += '\t';
  text += shownPath;
  return text;
}

#include "names/ReportNames.h"

#include <iterator>

namespace vtreport {

const ReportPhrase kReportPhrases[] = {
    {"Ok,", true},
    {"Ok", true},
    {"skipped", true},
    {"ignored because a link to scanned path", true},
    {"ignored because is specified in the ExcludePaths option", true},
    {"scanning of this object is aborted", true},
    {"write error!", true},
    {"read error!", true},
    {"cannot open file with error: ", true},
    {"got too long pathname during expansion of the path", true},
    {"no memory", true},
    {"error read link", true},
    {"cannot get file attributes with error: ", true},
    {"header CRC error!", true},
    {"decompression error!", true},
    {"archive", true},
    {"cured!", true},
    {"deleted!", true},
    {"moved!", true},
    {"ignored!", true},
    {"nesting limit!", true},
    {"probably infected with", false},
    {"infected with modification of", false},
    {"infected with", false},
    {"packed by", false},
    {"immunized by", false},
    {"not enough memory to extract!", true},
    {"eradicated!", true},
    {"contains an advertising software", false},
    {"contains a dialer program", false},
    {"contains a joke (hoax) program", false},
    {"contains a potentially dangerous software", false},
    {"contains an intrusion tool", false},
    {"incurable", true},
    {"Total virus records:", false},
    {"Engine version:", false},
    {"Shell version:", false},
};
const std::size_t kReportPhraseCount = std::size(kReportPhrases);

namespace {

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

// Whether a phrase starting at `pos` of `text` could be taken for a
// verdict by the reader: it ends where the text ends (a blank and the real
// verdict follow there) or before a blank, unless it ends in a blank or a
// comma itself; a verdict phrase needs "- " before it, any other phrase a
// blank or the start of the line.
bool ReadsAsPhrase(std::string_view text, std::size_t pos, bool lineStart, std::size_t rows) {
  const std::string_view rest = text.substr(pos);
  for (std::size_t row = 0; row < rows; ++row) {
    const ReportPhrase& p = kReportPhrases[row];
    if (rest.substr(0, p.text.size()) != p.text) continue;
    const char last = p.text.back();
    if (rest.size() > p.text.size() && rest[p.text.size()] != ' ' && last != ' ' && last != ',')
      continue;
    if (p.afterDash) {
      if (pos >= 2 && text[pos - 2] == '-' && text[pos - 1] == ' ') return true;
    } else if ((pos == 0 && lineStart) || (pos > 0 && text[pos - 1] == ' ')) {
      return true;
    }
  }
  return false;
}

// The rows of the table that come before the verdict's own (and it, with
// `itself`): the reader tries rows in table order and takes the first
// place where a row's phrase stands, so only these can take a line whose
// verdict comes later. An unknown verdict counts as the last row.
std::size_t RowsBefore(std::string_view verdict, bool itself) {
  for (std::size_t row = 0; row < kReportPhraseCount; ++row) {
    if (kReportPhrases[row].text == verdict) return itself ? row + 1 : row;
  }
  return kReportPhraseCount;
}

void AppendRecoded(std::string& out, std::string_view text, char recode, std::size_t rows) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsControl(c) || (c == ' ' && ReadsAsPhrase(text, i + 1, false, rows))) {
      out.append(text, start, i - start);
      out += recode;
      start = i + 1;
    }
  }
  out.append(text, start, std::string_view::npos);
}

}  // namespace

char RecodeCharOf(std::string_view setting) {
  if (setting.empty()) return '?';
  const unsigned char c = static_cast<unsigned char>(setting[0]);
  if (c <= ' ' || c >= 0x7f || c == '>' || c == '-') return '?';
  return static_cast<char>(c);
}

void AppendName(std::string& out, std::string_view name, char recode, bool atLineStart,
                std::string_view verdict) {
  const std::size_t rows = RowsBefore(verdict, true);
  if (!name.empty() && (name[0] == '>' || (atLineStart && ReadsAsPhrase(name, 0, true, rows))))
    out += "./";
  AppendRecoded(out, name, recode, rows);
}

void AppendDetail(std::string& out, std::string_view text, char recode, std::string_view verdict) {
  AppendRecoded(out, text, recode, RowsBefore(verdict, false));
}

void AppendVerdictLine(std::string& out, int depth, std::string_view name, char recode,
                       std::string_view phrase, std::string_view detail) {
  out.append(static_cast<std::size_t>(depth), '>');
  AppendName(out, name, recode, depth == 0, phrase);
  out += " - ";
  out += phrase;
  AppendDetail(out, detail, recode, phrase);
  out += '\n';
}

void AppendDetectionLine(std::string& out, int depth, std::string_view name, char recode,
                         std::string_view phrase, std::string_view signature) {
  out.append(static_cast<std::size_t>(depth), '>');
  AppendName(out, name, recode, depth == 0, phrase);
  out += ' ';
  out += phrase;
  out += ' ';
  AppendDetail(out, signature, recode, phrase);
  out += '\n';
}

}  // namespace vtreport

#include "QuotedForm.h"

namespace fuzz {

bool IsFormatSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

namespace {

// Whether the quoted form of `s` (holding no white space: one token) holds
// a closing quote, a comma and an opening quote inside it, which the reader
// takes for two items written without a blank between them.
bool GluedQuote(const std::string& s) {
  std::string quoted = "\"";
  for (char c : s) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  quoted += '"';
  const std::string::size_type at = quoted.find("\",\"", 1);
  return at != std::string::npos && at + 3 < quoted.size();
}

}  // namespace

bool QuotedSurvives(const std::string& s, bool listItem) {
  if (s.find('\n') != std::string::npos) return false;
  std::string::size_type end = 0;
  while (end < s.size() && !IsFormatSpace(s[end])) ++end;
  const bool holdsSpace = end < s.size();
  for (std::string::size_type k = 1; k < end; ++k) {
    if (s[k] == '"' && s[k - 1] == '\\') return false;
  }
  if (listItem && !holdsSpace && GluedQuote(s)) return false;
  // A list item's first token that ends in a quote and a comma reads as the
  // item's closing quote and the separator.
  if (listItem && holdsSpace && end >= 2 && s.compare(end - 2, 2, "\",") == 0) return false;
  if (holdsSpace) {
    if (end > 0 && s[end - 1] == '"') return false;
    if (s.back() == '\\') return false;
  }
  return true;
}

bool WordListSurvives(const std::deque<std::string>& items) {
  for (const std::string& item : items) {
    for (char c : item) {
      if (c == ',' || IsFormatSpace(c)) return false;
    }
  }
  if (!items.empty() && items.back().empty()) return false;
  return !(items.size() == 1 && items.front() == "=");
}

bool FirstToken(const std::string& word, std::string* token) {
  std::string::size_type begin = 0;
  while (begin < word.size() && IsFormatSpace(word[begin])) ++begin;
  if (begin == word.size()) return false;
  std::string::size_type end = begin;
  while (end < word.size() && !IsFormatSpace(word[end])) ++end;
  token->assign(word, begin, end - begin);
  return true;
}

bool ReadsAsSectionLine(const std::string& line) {
  return line.find('[') != std::string::npos && line.find(']') != std::string::npos;
}

}  // namespace fuzz

#include "QuotedForm.h"

namespace fuzz {

bool IsFormatSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool QuotedSurvives(const std::string& s, bool listItem) {
  if (s.find('\n') != std::string::npos) return false;
  std::string::size_type end = 0;
  while (end < s.size() && !IsFormatSpace(s[end])) ++end;
  const bool holdsSpace = end < s.size();
  for (std::string::size_type k = 1; k < end; ++k) {
    if (s[k] == '"' && s[k - 1] == '\\') return false;
  }
  if (listItem && s.find(',') < end) return false;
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

#include "SharedParser.h"

#include <iostream>

namespace SharedParser {

namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameChar(char a, char b, bool caseSensitive) {
  return caseSensitive ? a == b : Lower(a) == Lower(b);
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::string::size_type at; (at = s.find(from)) != std::string::npos;) {
    s.replace(at, from.size(), to);
  }
}

}  // namespace

void SaveExtString(std::ostream& out, const std::string& s) {
  std::string copy;
  copy.reserve(s.size() + 2);
  for (char c : s) {
    if (c == '"') copy += '\\';
    copy += c;
  }
  out << '"' << copy << '"';
}

bool ParseExtString(std::istream& in, std::string* out, const std::string& first) {
  std::string s = first;
  if (s.empty()) in >> s;
  if (s.empty() || s[0] != '"') {
    std::cerr << "epsent first \" in " << s << '\n';
    return false;
  }
  s.erase(0, 1);

  // Unescape \" everywhere but in the last two characters, where it is a
  // trailing backslash followed by the closing quote.
  for (;;) {
    std::string::size_type at = s.find("\\\"");
    if (at == std::string::npos || at + 2 == s.size()) break;
    s.replace(at, 2, "\"");
  }

  if (!s.empty() && s.back() == '"') {
    s.pop_back();
    *out = s;
    return true;
  }

  // The string holds blanks: read on to the closing quote. A chunk ending
  // in a backslash ended at an escaped quote, so keep going.
  for (;;) {
    std::string chunk;
    if (!std::getline(in, chunk, '"')) break;
    s += chunk;
    if (s.empty() || s.back() != '\\') break;
    s.back() = '"';
  }
  if (in.fail() || in.bad()) return false;
  *out = s;
  return true;
}

bool IsTemplateEqual(const std::string& name, std::string tmpl, bool caseSensitive) {
  ReplaceAll(tmpl, "**", "*");
  ReplaceAll(tmpl, "*?", "?*");

  std::string::size_type i = 0, j = 0;
  while (j < tmpl.size() && i < name.size()) {
    if (tmpl[j] == '?') {
      ++i;
      ++j;
    } else if (tmpl[j] == '*') {
      if (j + 1 == tmpl.size()) return true;
      const char next = tmpl[j + 1];
      while (i < name.size() && !SameChar(name[i], next, caseSensitive)) ++i;
      if (i == name.size()) return false;
      ++j;
    } else {
      if (!SameChar(tmpl[j], name[i], caseSensitive)) return false;
      ++i;
      ++j;
    }
  }
  if (j == tmpl.size() || (j + 1 == tmpl.size() && tmpl[j] == '*')) return i == name.size();
  return false;
}

}  // namespace SharedParser

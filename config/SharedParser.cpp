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

// The template's normal form: every run of stars becomes one star, then
// every "*?" becomes "?*" until none is left. Swapping "*?" again and again
// sorts each stretch of stars and question marks into its question marks
// followed by its stars; one pass per step gives the same without rescanning
// from the start (which a long template would make quadratic).
std::string Normalised(const std::string& tmpl) {
  std::string single;
  single.reserve(tmpl.size());
  for (char c : tmpl) {
    if (c == '*' && !single.empty() && single.back() == '*') continue;
    single += c;
  }
  std::string sorted;
  sorted.reserve(single.size());
  for (std::string::size_type i = 0; i < single.size();) {
    if (single[i] != '*' && single[i] != '?') {
      sorted += single[i++];
      continue;
    }
    std::string::size_type stars = 0, marks = 0;
    for (; i < single.size() && (single[i] == '*' || single[i] == '?'); ++i) {
      (single[i] == '*' ? stars : marks) += 1;
    }
    sorted.append(marks, '?');
    sorted.append(stars, '*');
  }
  return sorted;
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
  // trailing backslash followed by the closing quote. Replacing the first
  // \" again and again eats every backslash right before a quote, one per
  // round; one pass does the same without going back to the start.
  {
    std::string unescaped;
    unescaped.reserve(s.size());
    for (std::string::size_type i = 0; i < s.size(); ++i) {
      if (s[i] == '"' && i + 1 != s.size()) {
        while (!unescaped.empty() && unescaped.back() == '\\') unescaped.pop_back();
      }
      unescaped += s[i];
    }
    s.swap(unescaped);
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
  tmpl = Normalised(tmpl);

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

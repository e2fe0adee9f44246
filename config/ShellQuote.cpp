/*
 * Returns text made only of listed characters unchanged; anything else, even an empty string, gets
 * single quotes.
 */
#include "ShellQuote.h"

#include <cstring>

namespace ShellQuote {

std::string WordIfNeeded(const std::string& s) {
  static const char kPlain[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@%";
  bool plain = !s.empty();
  for (char c : s) {
    // strchr also matches the list's terminating NUL, hence the separate test.
    if (c == '\0' || !std::strchr(kPlain, c)) {
      plain = false;
      break;
    }
  }
  if (plain) return s;
  std::string quoted = "'";
  for (char c : s) {
    // For example, it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

}  // namespace ShellQuote

// sscanf(text, "%u", out), as the C library does it in the "C" locale,
// without the stream it sets up for every call: white space skipped, an
// optional sign, decimal digits, a value beyond the range of unsigned long
// held at its largest, a negative one wrapped, the result stored as an
// unsigned int. Returns 1 with a number, 0 with none, EOF (-1) at the end
// of the text before anything but white space.
#pragma once

#include <climits>
#include <cstdio>

namespace vtclam {

inline int ScanUnsigned(const char* text, unsigned* out) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (space(*text)) ++text;
  if (*text == '\0') return EOF;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (*text < '0' || *text > '9') return 0;
  unsigned long value = 0;
  bool beyond = false;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const unsigned long digit = static_cast<unsigned long>(*text - '0');
    if (value > (ULONG_MAX - digit) / 10)
      beyond = true;
    else
      value = value * 10 + digit;
  }
  if (beyond)
    value = ULONG_MAX;
  else if (negative)
    value = 0 - value;
  *out = static_cast<unsigned>(value);
  return 1;
}

}  // namespace vtclam

// The scanner's report as the program understands it: the line codes, the
// sets of them that classify a line, their diagnostic text, and the entry
// point that takes raw report bytes.
#pragma once

#include <bitset>
#include <string>

// Line codes. The names up to NOT_CALC are rendered by
// TranslateParseCodeToText exactly as spelled here.
enum __parseType {
  ERROR = 0,
  OK = 1,
  OK_COMMA = 2,
  SKIP_FILE = 3,
  ACTION = 4,
  ERROR_WITH_ACTION = 5,
  CURED = 6,
  MOVED = 7,
  DELETED = 8,
  RENAMED = 9,
  SKIPPED = 10,
  ERADICATED = 11,
  MOD_INF_FILE = 12,
  ARCHIVE = 13,
  PACKED_BY = 14,
  IMMUNIZED_BY = 15,
  NESTING_LIMIT = 16,
  PASSWORD_PROTECTED = 17,
  INF_FILE = 18,
  NOT_ENOUTH_MEMORY = 19,
  TIRE = 20,
  PROB_INF_FILE = 21,
  CRC_ERROR = 22,
  HEADER_CRC_ERROR = 23,
  DECOMRESSION_ERROR = 24,
  WITHOUT_TIRE = 25,
  ADWARE = 26,
  DIALERS = 27,
  JOKES = 28,
  RISKWARE = 29,
  HACKTOOLS = 30,
  IGNORED = 31,
  INCURABLE = 32,
  NOT_CALC = 33,
  INFO_LINE = 34,
  // 35 to 37 are reserved.
  TOTAL_VIRUS_RECORDS = 38,
  ENGINE_VERSION = 39,
  SHELL_VERSION = 40,
};

// A set of line codes, one bit per code.
class parseType : public std::bitset<41> {
 public:
  parseType() = default;
  parseType(__parseType a, __parseType b) { set(a).set(b); }
  parseType(__parseType a, __parseType b, __parseType c) { set(a).set(b).set(c); }
  parseType(__parseType a, __parseType b, __parseType c, __parseType d) {
    set(a).set(b).set(c).set(d);
  }

  bool has(__parseType code) const { return test(code); }
};

// The names of the set's codes 0 to 33 (OK_COMMA has none), in code order,
// joined by "|".
std::string TranslateParseCodeToText(const parseType& codes);

// Takes `length` raw report bytes and handles every line they complete, in
// order. Always returns 0.
extern "C" __attribute__((visibility("default"))) int ParserWrite(const char* data, int length);

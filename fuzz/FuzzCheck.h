// What every fuzz target shares: a failed property prints what it saw and
// aborts, so that libFuzzer keeps the input that broke it.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace fuzz {

// Bytes as a readable C-like literal: control bytes, quotes and
// backslashes escaped.
inline std::string Show(std::string_view s) {
  std::string text = "\"";
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    }
  }
  return text + "\"";
}

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "property failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// `describe` is called only on failure, so passing checks cost nothing.
template <class Describe>
void Require(bool ok, Describe&& describe) {
  if (!ok) Fail(describe());
}

// Runs `work` and fails when it takes longer than `limitMs`. The inputs it
// is used on take well under a millisecond when the work grows linearly
// with them, so the limit is far from any slowdown of a loaded machine
// and still well under libFuzzer's own time-out.
template <class Work, class Describe>
void RequireQuick(long limitMs, Work&& work, Describe&& describe) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  if (ms > limitMs) Fail(describe() + " took " + std::to_string(ms) + " ms");
}

// A stream buffer that takes everything and keeps nothing.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The parser's message for a value without its opening quote would flood
// the fuzzer's log; libFuzzer and the sanitizers write to the file
// descriptor, not through std::cerr.
inline void SilenceStdErrStream() {
  static NullBuffer none;
  std::cerr.rdbuf(&none);
}

}  // namespace fuzz

// Byte strings written as text that any program can split on tabs and
// line feeds, and read back to the same bytes.
#pragma once

#include <optional>
#include <string>

namespace history {

enum class EscapeMode {
  // Valid UTF-8 stays as it is, so that readable names stay readable.
  KeepUtf8,
  // Only printable ASCII stays: the result is plain ASCII whatever the
  // reader's encoding.
  AsciiOnly,
};

// `bytes` with "\\" for a backslash, "\t", "\n" and "\r" for tab, line feed
// and carriage return, and "\xHH" (two upper-case hex digits) for every
// other control character, for DEL, and for every byte that the mode does
// not keep (KeepUtf8: bytes that are not part of a valid UTF-8 sequence;
// AsciiOnly: every byte from 0x80 up).
std::string EscapeBytes(const std::string& bytes, EscapeMode mode = EscapeMode::KeepUtf8);

// The bytes that EscapeBytes wrote, in either mode; nullopt when `text`
// holds a backslash that does not start one of the four escapes above or
// "\x" with two hex digits (either case), or holds a tab or a line feed.
std::optional<std::string> UnescapeBytes(const std::string& text);

// The length of the valid UTF-8 sequence at `s[i]` (1 to 4), or 0 when
// the byte there does not start one: overlong forms, surrogates and code
// points past U+10FFFF are not valid.
std::size_t Utf8SequenceAt(const std::string& s, std::size_t i);

}  // namespace history

/*
 * Turns bytes into text on a single line and back by means of backslash escapes. EscapeBytes asks
 * Utf8SequenceAt how many bytes it may copy unchanged from 0x80 up, and UnescapeBytes reverses the
 * result in one pass, giving up at the first malformed escape. Because a backslash is itself
 * doubled, input that already holds the four characters \x41 comes back as those four and not as
 * the letter A.
 */
#include "history/Escape.h"

namespace history {

namespace {

const char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

std::size_t Utf8SequenceAt(const std::string& s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = at(0);
  if (c < 0x80) return 1;
  std::size_t len;
  // Some lead bytes narrow this range. E0 80 80 fails because 0x80 is below 0xA0, while E2 82 AC
  // passes and gives 3.
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is invalid; this test also keeps the reads below
  // inside the string.
  if (i + len > s.size()) return 0;
  if (at(1) < lo || at(1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if (!Continuation(at(k))) return 0;
  return len;
}

std::string EscapeBytes(const std::string& bytes, EscapeMode mode) {
  std::string out;
  out.reserve(bytes.size());
  const auto hex = [&out](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      hex(c);
    } else if (c >= 0x80) {
      // A length of 0 escapes this one byte and the scan resumes at the next, so valid text after
      // a stray byte is still kept in KeepUtf8 mode.
      const std::size_t len = mode == EscapeMode::KeepUtf8 ? Utf8SequenceAt(bytes, i) : 0;
      if (len == 0) {
        hex(c);
      } else {
        out.append(bytes, i, len);
        i += len;
        // `i` is already past the sequence, so the increment at the end of the loop must be
        // skipped.
        continue;
      }
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

std::optional<std::string> UnescapeBytes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t' || c == '\n') return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'x': {
        if (i + 2 >= text.size()) return std::nullopt;
        const int h = HexValue(text[i + 1]);
        const int l = HexValue(text[i + 2]);
        if (h < 0 || l < 0) return std::nullopt;
        out += static_cast<char>(h << 4 | l);
        // Leaves `i` on the second digit, and the loop's own increment steps past it. For \x41 the
        // digits 4 and 1 give 4 * 16 + 1 = 0x41.
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace history

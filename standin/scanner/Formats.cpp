/*
 * Sorts an object into archive, compressed stream or mail by its first bytes, in that order, and
 * stops at the first kind that fits. Each of these also counts as infectable. Only when none fits
 * and the caller asks for it are further magic numbers and HTML tags tried, and these set nothing
 * but the infectable flag.
 */
#include "scanner/Formats.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace standin {
namespace {

// The length is passed separately because some magics contain zero bytes, where strlen would stop
// early.
bool StartsWith(const unsigned char* d, std::size_t n, const char* magic, std::size_t m) {
  return n >= m && std::memcmp(d, magic, m) == 0;
}

// Whether `text` holds `needle` (lower case, starting with a character
// that has no case, such as '<'), ignoring the case of the rest.
bool ContainsTag(std::string_view text, const char* needle) {
  const std::size_t m = std::strlen(needle);
  for (std::size_t at = 0; (at = text.find(needle[0], at)) != std::string_view::npos; ++at) {
    // The length test comes first because a string_view has no terminator to stop the comparison
    // at the end of the head.
    if (at + m <= text.size() && strncasecmp(text.data() + at + 1, needle + 1, m - 1) == 0) {
      return true;
    }
  }
  return false;
}

bool ContainsNoCase(std::string_view text, const char* needle) {
  const std::size_t m = std::strlen(needle);
  // Both cases of the first letter are searched, here "mM", so the full comparison runs only at
  // likely places.
  const char first[3] = {static_cast<char>(std::tolower(static_cast<unsigned char>(needle[0]))),
                         static_cast<char>(std::toupper(static_cast<unsigned char>(needle[0]))),
                         '\0'};
  for (std::size_t at = 0; (at = text.find_first_of(first, at)) != std::string_view::npos; ++at) {
    if (at + m <= text.size() && strncasecmp(text.data() + at, needle, m) == 0) return true;
  }
  return false;
}

// A header field at the start: a name of letters, digits and '-', then ':'.
bool StartsWithHeaderField(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-')) {
    ++i;
  }
  return i > 0 && i < text.size() && text[i] == ':';
}

bool LooksLikeMail(const unsigned char* d, std::size_t n) {
  // The headers of a mail come first; a few kilobytes decide.
  const std::string_view text(reinterpret_cast<const char*>(d), std::min<std::size_t>(n, 8192));
  // A missing separator gives npos, the largest value, so min picks the one that exists; with
  // neither, all of the text counts as headers.
  const std::size_t end = std::min(text.find("\n\n"), text.find("\r\n\r\n"));
  const std::string_view headers = text.substr(0, end);
  if (text.compare(0, 5, "From ") == 0) return true;
  return StartsWithHeaderField(headers) && ContainsNoCase(headers, "mime-version:");
}

}  // namespace

Sniffed Sniff(const unsigned char* d, std::size_t n, bool format) {
  Sniffed s;
  // The tar magic sits at offset 257 and is 5 bytes long, hence the 262. For bzip2, "BZh" alone
  // could start a plain text, so the level digit and the 6 bytes after it must fit too, 10 bytes
  // in all.
  if (StartsWith(d, n, "PK\x03\x04", 4) || StartsWith(d, n, "PK\x05\x06", 4) ||
      StartsWith(d, n, "7z\xbc\xaf\x27\x1c", 6) || StartsWith(d, n, "Rar!\x1a\x07", 6) ||
      StartsWith(d, n, "!<arch>\n", 8) || StartsWith(d, n, "070707", 6) ||
      StartsWith(d, n, "070701", 6) || StartsWith(d, n, "070702", 6) ||
      StartsWith(d, n, "MSCF\0\0\0\0", 8) || (n >= 262 && std::memcmp(d + 257, "ustar", 5) == 0)) {
    s.archive = true;
  } else if (StartsWith(d, n, "\x1f\x8b", 2) ||
             StartsWith(d, n,
                        "\xfd"
                        "7zXZ\0",
                        6) ||
             StartsWith(d, n, "\x28\xb5\x2f\xfd", 4) ||
             (StartsWith(d, n, "BZh", 3) && n >= 10 && d[3] >= '1' && d[3] <= '9' &&
              std::memcmp(d + 4, "1AY&SY", 6) == 0)) {
    s.compressed = true;
  } else if (LooksLikeMail(d, n)) {
    s.mail = true;
  }
  if (s.archive || s.compressed || s.mail) {
    s.infectable = true;
    return s;
  }
  if (!format) return s;
  const std::string_view text(reinterpret_cast<const char*>(d), n);
  // "\x7f" stands apart from "ELF" because a hex escape takes in every hex digit that follows, and
  // E is one. None of these magics holds a zero byte, so strlen gives their length.
  static const char* const kMagics[] = {
      "\x7f"
      "ELF",
      "MZ",
      "#!",
      "%PDF",
      "%!PS",
      "\xd0\xcf\x11\xe0",
      "{\\rtf",
      "\xca\xfe\xba\xbe",
  };
  for (const char* magic : kMagics) {
    if (text.compare(0, std::strlen(magic), magic) == 0) s.infectable = true;
  }
  const std::string_view start = text.substr(0, 512);
  if (ContainsTag(start, "<html") || ContainsTag(start, "<script") ||
      ContainsTag(start, "<!doctype html")) {
    s.infectable = true;
  }
  return s;
}

}  // namespace standin

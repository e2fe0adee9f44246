// File-name templates with "?" and "*": the matcher never crashes or reads
// outside its strings (the string index checks are on), ends quickly on
// any input, and agrees with a small reference written from the
// algorithm's text.
//
// Input: the last byte is the case flag, the one before it a repeat count
// (a power of two, 1 to 4096); then the name (FuzzedDataProvider's string,
// ended by a backslash and one more byte) and the template. Name and
// template are repeated that often, up to 16 KiB each, so that the long
// masks a settings file can hold are reached: a matcher that slows down
// more than linearly on them is caught.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "config/SharedParser.h"

namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAll(std::string s) {
  for (char& c : s) c = Lower(c);
  return s;
}

// The normalised template, said differently from "replace the first
// occurrence while there is one": a run of stars becomes one star; then,
// in every run of stars and question marks, the question marks move in
// front of the stars. The stars are not joined again afterwards, so "*?*"
// ends as "?**".
std::string Normalised(const std::string& tmpl) {
  std::string joined;
  for (char c : tmpl) {
    if (!(c == '*' && !joined.empty() && joined.back() == '*')) joined += c;
  }
  std::string out;
  for (std::size_t at = 0; at < joined.size();) {
    if (joined[at] != '*' && joined[at] != '?') {
      out += joined[at++];
      continue;
    }
    std::size_t stars = 0, marks = 0;
    for (; at < joined.size() && (joined[at] == '*' || joined[at] == '?'); ++at)
      (joined[at] == '*' ? stars : marks)++;
    out.append(marks, '?').append(stars, '*');
  }
  return out;
}

// The matcher of the text, position by position. A star takes the first
// later character of the name that equals the template character after it
// (compared as an ordinary character, even when it is itself a star) and
// never goes back.
bool Reference(const std::string& name, const std::string& tmpl, bool caseSensitive) {
  const std::string t = Normalised(tmpl);
  auto same = [&](char a, char b) { return caseSensitive ? a == b : Lower(a) == Lower(b); };
  std::size_t i = 0, j = 0;
  while (j < t.size() && i < name.size()) {
    if (t[j] == '?') {
      ++i, ++j;
    } else if (t[j] == '*') {
      if (j + 1 == t.size()) return true;
      while (i < name.size() && !same(name[i], t[j + 1])) ++i;
      if (i == name.size()) return false;
      ++j;
    } else if (same(t[j], name[i])) {
      ++i, ++j;
    } else {
      return false;
    }
  }
  const bool templateDone = j == t.size() || (j + 1 == t.size() && t[j] == '*');
  return templateDone && i == name.size();
}

std::string Repeated(const std::string& part, unsigned times) {
  std::string text = part;
  while (times-- > 1 && !part.empty() && text.size() + part.size() <= 16384) text += part;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool caseSensitive = in.ConsumeBool();
  const unsigned repeat = 1u << (in.ConsumeIntegral<std::uint8_t>() % 13);
  const std::string name = Repeated(in.ConsumeRandomLengthString(), repeat);
  const std::string tmpl = Repeated(in.ConsumeRemainingBytesAsString(), repeat);

  bool got = false;
  fuzz::RequireQuick(
      1000, [&] { got = SharedParser::IsTemplateEqual(name, tmpl, caseSensitive); },
      [&] {
        return "matching a name of " + std::to_string(name.size()) + " bytes with a template of " +
               std::to_string(tmpl.size());
      });
  fuzz::Require(got == Reference(name, tmpl, caseSensitive), [&] {
    return "IsTemplateEqual(" + fuzz::Show(name) + ", " + fuzz::Show(tmpl) + ", " +
           (caseSensitive ? "true" : "false") + ") gave " + (got ? "true" : "false");
  });
  // Without regard to case is the same as with regard to it on lower-cased
  // strings.
  if (!caseSensitive) {
    fuzz::Require(got == SharedParser::IsTemplateEqual(LowerAll(name), LowerAll(tmpl), true), [&] {
      return "case-blind match of " + fuzz::Show(name) + " and " + fuzz::Show(tmpl) +
             " differs from the lower-cased one";
    });
  }
  // A template without wildcards is the name itself.
  if (tmpl.find_first_of("*?") == std::string::npos) {
    const bool equal = caseSensitive ? name == tmpl : LowerAll(name) == LowerAll(tmpl);
    fuzz::Require(got == equal, [&] {
      return "plain template " + fuzz::Show(tmpl) + " against " + fuzz::Show(name);
    });
  }
  return 0;
}

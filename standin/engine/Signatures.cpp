/*
 * Reads signature bases from text and supplies the report wording of their categories.
 * LoadBaseFile splits a line into words and checks name, category, pattern and cure word in that
 * order; the first check that fails gives the line's single warning, and only a line that passes
 * them all reaches the output. BaseFileVersion reads a file on its own for the header, which the
 * loader skips as a comment.
 */
#include "engine/Signatures.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/Phrases.h"

namespace standin {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ValidName(const std::string& name, std::string* why) {
  for (unsigned char c : name) {
    if (c <= 0x20 || c >= 0x7f) {
      *why = "the name must be printable ASCII without blanks";
      return false;
    }
  }
  for (const char* phrase : kAllPhrases) {
    // A plain, case-sensitive substring test: "TestOkay" is refused because of "Ok", while "okay"
    // passes.
    if (name.find(phrase) != std::string::npos) {
      *why = std::string("the name contains the report phrase \"") + phrase + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace

const char* CategoryPhrase(Category category) {
  switch (category) {
    case Category::Infected:
      return "infected with";
    case Category::Suspicious:
      return "probably infected with";
    case Category::Modification:
      return "infected with modification of";
    case Category::Adware:
      return "contains an advertising software";
    case Category::Dialer:
      return "contains a dialer program";
    case Category::Joke:
      return "contains a joke (hoax) program";
    case Category::Riskware:
      return "contains a potentially dangerous software";
    case Category::Hacktool:
      return "contains an intrusion tool";
  }
  // Reached only by a value outside the enumeration, such as one made by a cast.
  return "infected with";
}

// "4a" gives 4 * 16 + 10 = 74. An empty text succeeds with no bytes, so callers check the length
// themselves. After a bad digit *bytes holds the pairs before it.
bool ParseHex(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

bool LoadBaseFile(const std::string& file, std::vector<Signature>* out,
                  std::vector<std::string>* warnings) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    std::string name, category, hex, cure, extra;
    // A blank line yields no first word and is skipped without a warning.
    if (!(fields >> name) || name[0] == '#') continue;
    auto warn = [&](const std::string& why) {
      warnings->push_back(file + ":" + std::to_string(number) + ": " + why);
    };
    // Reading a fifth word must fail; blanks at the end of the line do no harm.
    if (!(fields >> category >> hex >> cure) || (fields >> extra)) {
      warn("expected NAME CATEGORY HEX-PATTERN curable|incurable");
      continue;
    }
    Signature sig;
    std::string why;
    if (!ValidName(name, &why)) {
      warn(why);
      continue;
    }
    sig.name = name;
    bool known = false;
    // The word's index becomes the enum value, so kCategoryWords and Category must keep the same
    // order: "adware" is at 3, as is Category::Adware.
    for (std::size_t i = 0; i < std::size(kCategoryWords); ++i) {
      if (category == kCategoryWords[i]) {
        sig.category = static_cast<Category>(i);
        known = true;
      }
    }
    if (!known) {
      warn("unknown category \"" + category + "\"");
      continue;
    }
    if (!ParseHex(hex, &sig.pattern)) {
      warn("the pattern is not an even number of hex digits");
      continue;
    }
    if (sig.pattern.size() < kMinPatternBytes || sig.pattern.size() > kMaxPatternBytes) {
      warn("the pattern must be 4 to 512 bytes long");
      continue;
    }
    if (cure == "curable") {
      sig.curable = true;
    } else if (cure != "incurable") {
      warn("the last field must be curable or incurable");
      continue;
    }
    out->push_back(std::move(sig));
  }
  // Reaching the end of the file also stops getline, so only bad() tells a read error. Signatures
  // appended before such an error stay in *out.
  return !in.bad();
}

long BaseFileVersion(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t at = line.find("#!vdb version=");
    // The header counts only at the start of a line, and the first one wins. strtol stops at the
    // first character that is not part of the number.
    if (at == 0) return std::strtol(line.c_str() + std::strlen("#!vdb version="), nullptr, 10);
  }
  return -1;
}

}  // namespace standin

// The stand-in's virus bases: text files of one signature a line.
//
//   # comment (a line whose first non-blank character is '#')
//   NAME  CATEGORY  HEX-PATTERN  curable|incurable
//
// NAME is printable ASCII without blanks and without any report phrase;
// CATEGORY is one of the words of kCategoryWords; HEX-PATTERN is the byte
// string to look for, 4 to 512 bytes written as pairs of hex digits. An
// optional header comment "#!vdb version=N" gives the base's version, which
// the stand-in updater compares.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace standin {

enum class Category {
  Infected,
  Suspicious,
  Modification,
  Adware,
  Dialer,
  Joke,
  Riskware,
  Hacktool,
};

inline constexpr const char* kCategoryWords[] = {
    "infected", "suspicious", "modification", "adware", "dialer", "joke", "riskware", "hacktool",
};

struct Signature {
  std::string name;
  Category category = Category::Infected;
  std::string pattern;  // raw bytes
  bool curable = false;
};

inline constexpr std::size_t kMinPatternBytes = 4;
inline constexpr std::size_t kMaxPatternBytes = 512;

// The verdict phrase of a category, without the signature's name.
const char* CategoryPhrase(Category category);

// Reads one base file and appends its signatures. Bad lines are skipped;
// each is described in *warnings ("file:line: reason"). False when the file
// cannot be read at all.
bool LoadBaseFile(const std::string& file, std::vector<Signature>* out,
                  std::vector<std::string>* warnings);

// The number N of a "#!vdb version=N" header line, or -1 without one.
long BaseFileVersion(const std::string& file);

// Parses a pattern written in hex; false for odd length or a non-hex digit.
bool ParseHex(const std::string& hex, std::string* bytes);

}  // namespace standin

// The quoted string form of the settings files, and file-name templates
// with "?" and "*".
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace SharedParser {

// Writes s in double quotes, a backslash before each double quote inside.
void SaveExtString(std::ostream& out, const std::string& s);

// Reads one quoted string whose first token is `first` (or, when `first`
// is empty, the next token of `in`), reading on in `in` when the string
// holds blanks. Stores it unquoted in *out on success. `out` and `first`
// may be the same string.
bool ParseExtString(std::istream& in, std::string* out, const std::string& first);

// Whether name matches tmpl. A star takes the first occurrence of the
// character after it and never reconsiders (no backtracking).
bool IsTemplateEqual(const std::string& name, std::string tmpl, bool caseSensitive);

}  // namespace SharedParser

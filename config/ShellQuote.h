// Quoting of file names for the POSIX shell.
#pragma once

#include <string>

namespace ShellQuote {

// s itself when the shell would read it as one plain word, else s in
// single quotes (each embedded quote written as '\'').
std::string WordIfNeeded(const std::string& s);

}  // namespace ShellQuote

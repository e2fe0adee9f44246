// Texts that reach a cell renderer must be UTF-8; report text and system
// messages are bytes of whatever encoding.
#pragma once

#include <string>

// `text` itself when it is valid UTF-8, else a valid copy with the bad
// bytes replaced.
std::string DisplayText(const std::string& text);

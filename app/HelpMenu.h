// The Help menu's documentation command.
#pragma once

#include <string>

// The shell command that opens `document` with `browser` in the background.
// Both are quoted for the shell. A browser that is not an executable file
// is replaced by the desktop's opener, xdg-open.
std::string DocumentationCommand(const std::string& browser, const std::string& document);

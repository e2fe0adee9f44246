// Texts that reach a cell renderer must be UTF-8; report text and system
// messages are bytes of whatever encoding.
#pragma once

#include <string>

// `text` itself when it is valid UTF-8, else a valid copy with the bad
// bytes replaced.
std::string DisplayText(const std::string& text);

// A file name as the user reads it: `name` itself when it is valid UTF-8,
// else GLib's display form, which converts from the file name encoding
// the user set (G_FILENAME_ENCODING) before it falls back to replacing bad
// bytes. Only for showing: file operations keep the original bytes.
std::string DisplayFileName(const std::string& name);

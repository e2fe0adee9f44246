// Replacing a file without ever losing the old one.
#pragma once

#include <fstream>
#include <functional>
#include <string>

namespace AtomicFile {

// The file that writing `name` must replace: `name` itself, or the final
// target when `name` is a symbolic link (so that the link stays a link);
// "" when the links loop, or go on for more than 40 steps.
std::string ResolveLinks(const std::string& name);

// Writes a new file beside the target of `name` with `write`, makes it
// readable and writable by its owner only, and renames it over the target.
// Returns false, leaving the old file untouched and no temporary behind,
// when creating, writing, flushing or renaming fails or `write` says so;
// errno then tells why the first step that failed did.
bool Replace(const std::string& name, const std::function<void(std::ofstream&)>& write);

}  // namespace AtomicFile

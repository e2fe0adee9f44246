// Whole-file reads and writes for the history: a written file is either
// all there under its name or not there at all.
#pragma once

#include <string>

namespace history {

// `format` (with a %s for the file's name as the user reads it and a %s
// for the reason) filled in for `path` and the errno value `err`.
std::string FileError(const char* format, const std::string& path, int err);

// Writes all of `bytes` to `fd`; false with errno set when a write fails.
bool WriteWhole(int fd, const std::string& bytes);

// Flushes the folder's entries, so that a rename in it survives a crash.
void SyncFolder(const std::string& dir);

// The folder part of `path` ("." when it has none).
std::string FolderOf(const std::string& path);

// Reads the whole file; false with a message in `*error` when it cannot.
// A link is not followed.
bool ReadWhole(const std::string& path, std::string* bytes, std::string* error);

// Replaces `path` (the final target when it is a symbolic link) by a file
// holding `bytes`: written beside it, flushed to disk and renamed over it,
// so that a failure or a crash leaves the old file as it was. A new file
// gets the usual mode for the user's umask, a replaced file keeps its mode.
// False with a message in `*error` when it cannot.
bool ReplaceWhole(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace history

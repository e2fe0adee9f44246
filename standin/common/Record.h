// What every stand-in writes down about how it was started, so that tests
// can check the program's calls from the outside.
//
// One record is one line of tab-separated key=value fields appended to
// <log folder>/<program>.log. Values are escaped so that any byte string
// (file names with blanks, tabs or newlines) survives: a backslash becomes
// "\\", a tab "\t", a newline "\n", and every other byte below 0x20 and
// 0x7f becomes "\xHH". All other bytes are written unchanged.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace standin {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The log folder: $VT_STANDIN_LOG_DIR when set (an empty value turns
// recording off), else a folder under the private root's var/log, or
// /tmp/vantor-standin-<uid> for a build with the real root. Created when
// missing; empty when no usable folder exists.
std::string LogDir();

std::string EscapeField(const std::string& value);
// The inverse of EscapeField (tests read records with it).
std::string UnescapeField(const std::string& value);

// The fields every record carries: program, time (seconds since the epoch
// with microseconds), pid, ppid, pgid, sid, parent (the parent's command
// name), cwd, argc, arg0..argN, and env.NAME for a few variables that tell
// how the program was started (HOME, DISPLAY, PATH, PWD, LANG).
Fields StartFields(const std::string& program, int argc, char** argv);

// Appends one record to <LogDir()>/<program>.log with a single write, so
// that records of processes running at the same time do not interleave.
// Returns false when recording is off or the write failed.
bool AppendRecord(const std::string& program, const Fields& fields);

// Parses one record line back into its fields (tests use it).
Fields ParseRecord(const std::string& line);

}  // namespace standin

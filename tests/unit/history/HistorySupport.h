// What the history tests share: a run with every kind of awkward name, and
// running Debian's own Python on a script.
#pragma once

#include <string>
#include <vector>

#include "history/RunRecord.h"

namespace historytest {

// A cure run of the schedule, stopped, with targets, a reason and findings
// whose names hold tabs, line feeds, backslashes, commas, quotes, Cyrillic
// and bytes that are not UTF-8, nested three levels deep.
history::RunRecord OddRun();

// A plain scan run starting at `unixSeconds` (UTC), with one finding.
history::RunRecord RunAt(std::int64_t unixSeconds);

// Python that defines unescape(field) -> bytes, written from the escapes
// that docs/history-format.md lists; `encoding` is what the unescaped
// parts are in ("utf-8" for the history file, "ascii" for CSV).
std::string PythonUnescape(const std::string& encoding);

// Runs /usr/bin/python3 with `script` and `args`; its standard output, or
// fails the test when it does not exit with 0.
std::string Python(const std::string& script, const std::vector<std::string>& args);

// `hex` (pairs of hex digits) as bytes.
std::string FromHex(const std::string& hex);

}  // namespace historytest

// A run's findings in forms for other people and other programs: CSV for a
// spreadsheet or a script, a plain-text report to read or send. The run is
// only read.
//
// CSV (RFC 4180): UTF-8 without a byte order mark, CRLF after every row, a
// field in double quotes (with inner quotes doubled) when it holds a comma,
// a quote, a CR or a LF. The first row names the columns:
//   Row          1, 2, ... in the order of the results tree (depth first)
//   Parent       the Row of the object this one is inside; empty at the top
//   Level        0 for a top-level object, 1 inside it, and so on
//   Name         the object's name as the user reads it (UTF-8)
//   Status       its final status (UTF-8)
//   Name bytes   the name's original bytes, escaped as ASCII: "\\" for a
//                backslash, "\t" "\n" "\r", and "\xHH" for every other
//                byte outside printable ASCII
// The column names are fixed, not translated, so that scripts find them.
#pragma once

#include <string>

#include "history/RunRecord.h"

namespace history {

enum class ExportFormat { Csv, Text };

std::string RunToCsv(const RunRecord& run);

// The run's facts (kind, start, end, duration, how it ended, targets,
// counts, versions) and its findings, nested rows indented, in the user's
// language. Names are shown as in the history file: valid UTF-8 as it is,
// other bytes as "\xHH".
std::string RunToText(const RunRecord& run);

// Writes the run to `path` in `format`, replacing the file atomically (see
// history::ReplaceWhole). Refuses to overwrite a run record of the history.
// False with a message in `*error` when it cannot.
bool ExportRun(const RunRecord& run, ExportFormat format, const std::string& path,
               std::string* error);

}  // namespace history

// The text form of a run record, one file per run. docs/history-format.md
// says the same for readers outside this program.
//
// The file is UTF-8 text of lines ended by a line feed. A line is a key,
// then zero or more fields, each after one tab. Every field is written
// with EscapeBytes (KeepUtf8), so no field holds a tab or a line feed and
// the file stays valid UTF-8 whatever bytes the names are; readers undo
// the five escapes \\ \t \n \r \xHH. Example ("->" stands for a tab):
//
//   vantor-run->1
//   kind->scan                       scan | cure
//   origin->window                   window | command | scheduled
//   start->2024-05-03T14:22:05.000000+02:00
//   end->2024-05-03T14:25:10.250000+02:00
//   ending->finished                 finished | stopped | failed-to-start
//   reason->                         why it stopped or did not start; may be empty
//   target->/home/ann/Downloads      one line per target, in order; none or more
//   checked->1200                    objects checked (decimal)
//   detections->2
//   not-checked->3
//   engine-version->7.1 (x)          texts as the scanner reported them
//   shell-version->2.5
//   virus-records->98765
//   object->0->/home/ann/a.zip->archive: infected
//   object->1->a.zip/inner.exe->infected: EICAR
//   end-of-run
//
// The first line is "vantor-run", tab, the format version (1). "object"
// lines come in report order with a nesting depth: 0 for a top-level
// object, d for a row inside the nearest row above it of depth d - 1; the
// first has depth 0 and none is deeper than the row above it plus one.
// The status is the row's final one, after the run's cures and deletes.
// Each other key appears exactly once, in any order. A reader ignores
// lines with keys it does not know (later versions may add some); a change
// that a version-1 reader must not ignore raises the version. The last line
// is "end-of-run" and nothing follows its line feed: a file without it is
// incomplete and is not a run.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "history/RunRecord.h"

namespace history {

// The format version FormatRun writes and ParseRun reads.
constexpr int kRecordFormatVersion = 1;

// Takes the next piece of a record's text; false when it cannot, which
// ends the writing.
using RunPieceSink = std::function<bool(const std::string& piece)>;

// Hands the text of `run` to `sink` in pieces of a few dozen kilobytes, in
// order. False when the sink refused a piece (nothing follows it).
bool WriteRun(const RunRecord& run, const RunPieceSink& sink);

// The whole text of `run`.
std::string FormatRun(const RunRecord& run);

// The run in `text`, or nullopt with a reason in `*error` (when given) for
// anything that is not a complete record of this version. Without
// `withFindings` the object lines are checked but not kept, which is
// enough for a list of runs.
std::optional<RunRecord> ParseRun(const std::string& text, std::string* error = nullptr,
                                  bool withFindings = true);

}  // namespace history

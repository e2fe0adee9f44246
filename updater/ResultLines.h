// The result lines: how an updater tells the program what came of a run.
//
// The updater writes them into its log file (the file the settings name in
// [Updater] LogFileName), each on a line of its own, beginning at the first
// column:
//
//   vantor-update: updated N     N base files were replaced by this run
//                                (0: they were current already)
//   vantor-update: records N     the bases hold N signature records now
//   vantor-update: error TEXT    the run failed; TEXT says why, in one line
//   vantor-update: stopped       the run was stopped before it was complete
//   vantor-update: note TEXT     a line for the user, shown as it is
//
// N is a decimal number. A run may write them anywhere in what it adds to
// the log; of "updated", "records" and "error" the last one counts, notes
// add up. Lines with other words are ignored, so that later updaters can
// say more. The program reads only what the run added to the file, so the
// lines of earlier runs never count again.
//
// A run succeeds when the updater exits with status 0 and writes neither
// "error" nor "stopped". A non-zero status is a failure even without an
// error line, and an error line is a failure even with status 0. A run the
// user stopped counts as stopped unless it exited with 0 and said
// "updated" or "records" (it got to its end before the stop took hold).
// An updater that writes no result line at all is judged by its exit
// status; either way the window shows the last lines of the log.
#pragma once

#include <string>

namespace updater::result {

inline constexpr char kPrefix[] = "vantor-update: ";

inline constexpr char kUpdated[] = "updated";
inline constexpr char kRecords[] = "records";
inline constexpr char kError[] = "error";
inline constexpr char kStopped[] = "stopped";
inline constexpr char kNote[] = "note";

// One result line, without its line feed. `value` must not hold one.
inline std::string Line(const char* word, const std::string& value = "") {
  std::string line = kPrefix;
  line += word;
  if (!value.empty()) line += " " + value;
  return line;
}

}  // namespace updater::result

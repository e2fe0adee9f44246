// What one updater run came to, without a display: the part of the log
// file the run wrote, the result lines our updaters put there (see
// updater/ResultLines.h), the way the updater process ended, and the texts
// the window shows for it.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

#include "updater/ResultLines.h"

class ConfHolder;

namespace updater {

// How much of a run's log is looked at: its last bytes, and its last lines
// shown to the user.
inline constexpr std::size_t kLogReadLimit = 64 * 1024;
inline constexpr std::size_t kShownLogLines = 8;
// Longer lines (and notes, and reasons) are cut for the window.
inline constexpr std::size_t kShownLineLength = 300;

// Where the log file stood before the run, so that only what the run added
// is read afterwards.
struct LogMark {
  bool existed = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
};

LogMark MarkLog(const std::string& path);

// What the run wrote to its log file.
struct RunLog {
  enum State {
    Read,        // `text` holds what the run appended (perhaps nothing)
    NoFileName,  // the settings name no log file
    Missing,     // there is no log file
    Unreadable,  // the log file cannot be read; `error` says why
  };
  State state = Read;
  std::string error;
  std::string text;
};

// Reads what was added to `path` since `mark`. A file that is another file
// now, or shorter than it was, was rotated or rewritten by the run: all of
// it is the run's. Only the last kLogReadLimit bytes are kept.
RunLog ReadRunLog(const std::string& path, const LogMark& mark);

// The result lines of a run's log, and its last other lines.
struct ResultLines {
  bool spoken = false;  // at least one result line
  long updated = -1;    // -1: not said
  long records = -1;
  bool failed = false;  // an error line, `error` its reason (perhaps empty)
  std::string error;
  bool stopped = false;
  std::vector<std::string> notes;
  std::vector<std::string> lastLines;  // at most kShownLogLines
};

ResultLines ParseResultLines(const std::string& log);

// How the updater process ended.
struct ProcessEnd {
  enum How {
    Exited,      // `value` is the exit status
    Signalled,   // `value` is the signal
    NotStarted,  // the program could not be run; `error` says why
    Unknown,     // its end could not be learned; `error` says why
  };
  How how = Exited;
  int value = 0;
  std::string error;
};

enum class Verdict { Success, Failure, Stopped };

struct Outcome {
  Verdict verdict = Verdict::Failure;
  ProcessEnd end;
  RunLog log;
  ResultLines lines;
  // The settings file that could not take the time of a successful run.
  std::string unsavedIn;
};

// Judges a run. A run the user stopped is "stopped", unless the updater
// said that it completed and exited with 0; otherwise a run succeeds when
// the updater exited with 0 and reported no error nor a stop.
Outcome Judge(const ProcessEnd& end, bool stopRequested, RunLog log);

// The window's texts for an outcome, translated.
struct Description {
  std::string title;
  std::string details;     // one paragraph a line
  std::string logHeading;  // what the log lines are, or why there are none
  std::vector<std::string> logLines;
};

Description Describe(const Outcome& outcome, const std::string& program,
                     const std::string& logPath);

// The settings' form of a moment: local date and time to the minute.
std::string FormatLastUpdate(std::time_t when);

// After a successful run: `when` becomes LastUpdate and, when the updater
// said it, the record count becomes TotalVirusRecord of `conf`.
void NoteUpdate(ConfHolder& conf, const std::string& when, long records);

// Writes what NoteUpdate notes into the settings file of `current` and
// nothing else of it: the file's other values stay as they are on disk
// (keys it lacks get `current`'s). False when the file exists but cannot
// be read, or cannot be written.
bool SaveUpdateInto(const ConfHolder& current, const std::string& when, long records);

// Text from outside made fit for a widget: valid UTF-8, no control
// characters but tabs, at most kShownLineLength characters.
std::string Printable(const std::string& text);

}  // namespace updater

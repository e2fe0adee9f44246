/*
 * Turns the end of an updater run into a verdict, a text for the user and saved settings. MarkLog
 * is called before the run and ReadRunLog after it, so that only what the run wrote is read; Judge
 * then parses that text with ParseResultLines and weighs it against the way the process ended and
 * a stop request. Describe puts the resulting Outcome into words without changing it. Apart from
 * these, NoteUpdate and SaveUpdateInto record the time and the number of records in a
 * configuration. Text from the log goes through Printable before it is kept for display.
 */
#include "updater/UpdateResult.h"

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gi18n-lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

#include "config/ConfHolder.h"
#include "config/OwnedText.h"

namespace updater {

namespace {

// The attribute lets the compiler check the arguments against the format, which matters as the
// formats here are mostly translated strings.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  OwnedText text(g_strdup_vprintf(format, args));
  va_end(args);
  return text ? std::string(text.get()) : std::string();
}

// A descriptor closed on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Strips blanks, tabs and carriage returns but not line feeds; the parser hands it single lines.
// Text made of such characters alone gives an empty string.
std::string Trimmed(const std::string& text) {
  const std::string::size_type begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  const std::string::size_type end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// A whole non-negative decimal number; -1 for anything else.
long Count(const std::string& text) {
  // The digit check comes before strtol, which would accept a sign or stop quietly at a letter: "
  // 12 " gives 12, while "+5", "-1", "1 2" and "12x" give -1.
  const std::string value = Trimmed(text);
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return -1;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would spoil a
  // good number.
  errno = 0;
  const long n = std::strtol(value.c_str(), nullptr, 10);
  return errno == ERANGE ? -1 : n;
}

// For display only: bytes that cannot be shown are replaced, so the result may no longer name the
// file and must not be used to open it.
std::string DisplayName(const std::string& file) {
  OwnedText shown(g_filename_display_name(file.c_str()));
  return shown ? std::string(shown.get()) : std::string();
}

// Drops the oldest line once kShownLogLines are held, so the list keeps the newest ones in their
// order.
void KeepLast(std::vector<std::string>& lines, std::string line) {
  if (lines.size() == kShownLogLines) lines.erase(lines.begin());
  lines.push_back(std::move(line));
}

}  // namespace

LogMark MarkLog(const std::string& path) {
  LogMark mark;
  struct stat st;
  // A path that cannot be examined leaves existed false, and ReadRunLog then takes the whole file
  // as the work of the run.
  if (!path.empty() && stat(path.c_str(), &st) == 0) {
    mark.existed = true;
    mark.device = st.st_dev;
    mark.inode = st.st_ino;
    mark.size = st.st_size;
  }
  return mark;
}

RunLog ReadRunLog(const std::string& path, const LogMark& mark) {
  RunLog log;
  if (path.empty()) {
    log.state = RunLog::NoFileName;
    return log;
  }
  // Not blocking: a log named like a pipe must not stop the reader.
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    // ENOENT also covers a missing folder on the way to the file. Other errors mean that something
    // is there or cannot be reached, so their reason is kept for the user.
    if (errno == ENOENT) {
      log.state = RunLog::Missing;
    } else {
      log.state = RunLog::Unreadable;
      log.error = std::strerror(errno);
    }
    return log;
  }
  struct stat st;
  // Asks the open descriptor, not the path, so that type, identity and size belong to the file
  // being read even if the name is given to another one meanwhile.
  if (fstat(fd.get(), &st) != 0) {
    log.state = RunLog::Unreadable;
    log.error = std::strerror(errno);
    return log;
  }
  // A folder or a pipe can be opened for reading without an error, so it has to be turned away
  // here.
  if (!S_ISREG(st.st_mode)) {
    log.state = RunLog::Unreadable;
    log.error = _("it is not a regular file");
    return log;
  }
  // Device and inode tell a rotated log from the marked one, the size tells a truncated one:
  // marked at 58 bytes and now 6 long, it is read from 0.
  const bool sameFile = mark.existed && mark.device == st.st_dev && mark.inode == st.st_ino &&
                        st.st_size >= mark.size;
  const off_t start = sameFile ? mark.size : 0;
  // Reads at most the last kLogReadLimit bytes and never begins before start. For a file shorter
  // than the limit the difference is negative and start wins, which is why the limit is cast to a
  // signed type.
  off_t from = std::max<off_t>(start, st.st_size - static_cast<off_t>(kLogReadLimit));
  std::string text(static_cast<std::size_t>(st.st_size - from), '\0');
  std::size_t got = 0;
  // pread may return less than asked for, so it is repeated from the point reached. A return of 0
  // means that the file has become shorter since fstat; the resize below then drops the unfilled
  // rest.
  while (got < text.size()) {
    const ssize_t n =
        pread(fd.get(), &text[got], text.size() - got, from + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      log.state = RunLog::Unreadable;
      log.error = std::strerror(errno);
      return log;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  // Cut in the middle of a line: that line's start is not there.
  if (from > start) {
    // If the piece holds no line feed at all, it is the inside of one long line and nothing of it
    // is kept.
    const std::string::size_type newline = text.find('\n');
    text.erase(0, newline == std::string::npos ? text.size() : newline + 1);
  }
  log.text = std::move(text);
  return log;
}

ResultLines ParseResultLines(const std::string& log) {
  ResultLines lines;
  const std::size_t prefixLength = std::strlen(result::kPrefix);
  std::string::size_type pos = 0;
  while (pos < log.size()) {
    std::string::size_type end = log.find('\n', pos);
    // A last line without a line feed counts like the others; pos then moves past the end and the
    // loop stops.
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The prefix counts only at the first column. Other lines that are not blank are kept as the
    // last lines of the log, so result lines do not appear among them.
    if (line.compare(0, prefixLength, result::kPrefix) != 0) {
      if (!Trimmed(line).empty()) KeepLast(lines.lastLines, Printable(Trimmed(line)));
      continue;
    }
    const std::string rest = line.substr(prefixLength);
    // "updated 12" gives the word "updated" and the value "12". Without a blank, as in "stopped",
    // the whole rest is the word and the value is empty.
    const std::string::size_type blank = rest.find(' ');
    const std::string word = rest.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : Trimmed(rest.substr(blank + 1));
    if (word == result::kUpdated || word == result::kRecords) {
      const long n = Count(value);
      // A line with an unusable number is passed over: an earlier good number stays, and the line
      // does not count as spoken.
      if (n < 0) continue;
      (word == result::kUpdated ? lines.updated : lines.records) = n;
    } else if (word == result::kError) {
      // A later error replaces the text of an earlier one, but nothing sets failed back, not even
      // an "updated" line after it.
      lines.failed = true;
      lines.error = Printable(value);
    } else if (word == result::kStopped) {
      lines.stopped = true;
    } else if (word == result::kNote) {
      if (value.empty()) continue;
      KeepLast(lines.notes, Printable(value));
    } else {
      continue;  // a word of a later version of the lines
    }
    // Reached only by result lines that were understood; the others have left through continue.
    lines.spoken = true;
  }
  return lines;
}

Outcome Judge(const ProcessEnd& end, bool stopRequested, RunLog log) {
  Outcome outcome;
  outcome.end = end;
  // A program that never started wrote nothing, so whatever the log holds is not parsed and the
  // lines keep their initial values.
  if (end.how != ProcessEnd::NotStarted && log.state == RunLog::Read) {
    outcome.lines = ParseResultLines(log.text);
  }
  // Moved only after the parsing above, which still reads log.text.
  outcome.log = std::move(log);
  const ResultLines& lines = outcome.lines;
  const bool exitedWell = end.how == ProcessEnd::Exited && end.value == 0;
  // Zero counts as said: "updated 0" means that the run got to its end and found the bases
  // current.
  const bool saidComplete = lines.updated >= 0 || lines.records >= 0;
  if (end.how == ProcessEnd::NotStarted) {
    outcome.verdict = Verdict::Failure;
  } else if (stopRequested) {
    // Told to stop, an updater may still exit with 0; only one that says
    // it got to the end has really finished.
    const bool finished = exitedWell && saidComplete && !lines.failed && !lines.stopped;
    outcome.verdict = finished ? Verdict::Success : Verdict::Stopped;
  } else if (lines.failed) {
    // Reached without a stop request only. An error line outweighs exit status 0 and also a
    // "stopped" line in the same run.
    outcome.verdict = Verdict::Failure;
  } else if (lines.stopped) {
    outcome.verdict = Verdict::Stopped;
  } else {
    outcome.verdict = exitedWell ? Verdict::Success : Verdict::Failure;
  }
  return outcome;
}

Description Describe(const Outcome& outcome, const std::string& programName,
                     const std::string& logName) {
  // File names as the user reads them, whatever their bytes.
  const std::string program = DisplayName(programName);
  const std::string logPath = DisplayName(logName);
  Description d;
  const ResultLines& lines = outcome.lines;
  std::vector<std::string> details;
  switch (outcome.verdict) {
    case Verdict::Success:
      d.title = _("Update finished");
      if (lines.updated > 0) {
        // The count is passed twice: dngettext picks the singular or plural form by it, and Format
        // then prints it. The cast is for the type that dngettext takes.
        details.push_back(Format(dngettext(GETTEXT_PACKAGE, "%ld virus database was updated.",
                                           "%ld virus databases were updated.",
                                           static_cast<unsigned long>(lines.updated)),
                                 lines.updated));
      } else if (lines.updated == 0) {
        details.push_back(_("The virus databases were already up to date."));
      }
      break;
    case Verdict::Failure:
      d.title = _("Update failed");
      if (outcome.end.how == ProcessEnd::NotStarted) {
        details.push_back(Format(_("The updater %s could not be started: %s."), program.c_str(),
                                 outcome.end.error.c_str()));
      } else if (lines.failed) {
        details.push_back(lines.error.empty()
                              ? std::string(_("The updater reported a failure without a reason."))
                              : Format(_("Reason: %s"), lines.error.c_str()));
      }
      break;
    case Verdict::Stopped:
      d.title = _("Update stopped");
      details.push_back(_("The update was stopped before it was complete."));
      break;
  }
  // A run that failed or was stopped may have replaced some bases already, and the user is told
  // so.
  if (outcome.verdict != Verdict::Success && lines.updated > 0) {
    details.push_back(
        Format(dngettext(GETTEXT_PACKAGE, "%ld virus database was updated before the run ended.",
                         "%ld virus databases were updated before the run ended.",
                         static_cast<unsigned long>(lines.updated)),
               lines.updated));
  }
  if (lines.records >= 0) {
    details.push_back(Format(
        dngettext(GETTEXT_PACKAGE, "The databases hold %ld record now.",
                  "The databases hold %ld records now.", static_cast<unsigned long>(lines.records)),
        lines.records));
  }
  for (const std::string& note : lines.notes) details.push_back(note);
  switch (outcome.end.how) {
    case ProcessEnd::Exited:
      details.push_back(Format(_("The updater ended with exit status %d."), outcome.end.value));
      break;
    case ProcessEnd::Signalled:
      details.push_back(Format(_("The updater was ended by signal %d (%s)."), outcome.end.value,
                               strsignal(outcome.end.value)));
      break;
    case ProcessEnd::Unknown:
      details.push_back(
          Format(_("How the updater ended cannot be learned: %s."), outcome.end.error.c_str()));
      break;
    case ProcessEnd::NotStarted:
      break;
  }
  if (!outcome.unsavedIn.empty()) {
    details.push_back(
        Format(_("The time of this update could not be saved in the settings file %s."),
               outcome.unsavedIn.c_str()));
  }
  // Line feeds go between the entries only, so the text has none at its end.
  for (const std::string& line : details) {
    if (!d.details.empty()) d.details += '\n';
    d.details += line;
  }

  // Without a started program there is no log of this run to speak of, so heading and lines stay
  // empty.
  if (outcome.end.how == ProcessEnd::NotStarted) return d;
  switch (outcome.log.state) {
    case RunLog::NoFileName:
      d.logHeading = _("The settings name no log file for the updater.");
      break;
    case RunLog::Missing:
      d.logHeading = Format(_("The updater's log file %s does not exist."), logPath.c_str());
      break;
    case RunLog::Unreadable:
      d.logHeading = Format(_("The updater's log file %s cannot be read: %s."), logPath.c_str(),
                            outcome.log.error.c_str());
      break;
    case RunLog::Read:
      if (lines.lastLines.empty()) {
        d.logHeading = Format(_("The updater wrote nothing to its log file %s."), logPath.c_str());
      } else {
        d.logHeading = Format(_("The last lines of its log file %s:"), logPath.c_str());
        d.logLines = lines.lastLines;
      }
      break;
  }
  return d;
}

std::string FormatLastUpdate(std::time_t when) {
  struct tm local;
  // The text is in local time, as in "2004-01-01 00:00". A time that cannot be converted gives an
  // empty string.
  if (!localtime_r(&when, &local)) return "";
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return std::string(text, n);
}

void NoteUpdate(ConfHolder& conf, const std::string& when, long records) {
  conf.SetValueS("LastUpdate", when);
  // A negative number means that the count is not known, and the stored one is then left as it is.
  if (records >= 0) {
    // The setting is an int, so a larger count is held at INT_MAX: 3000000000 is stored as
    // 2147483647.
    conf.SetValueI("TotalVirusRecord", static_cast<int>(std::min<long>(records, INT_MAX)));
  }
}

bool SaveUpdateInto(const ConfHolder& current, const std::string& when, long records) {
  const std::string name = current.GetMyVantorIniFile();
  ConfHolder onDisk(current);
  struct stat st;
  // What the user has not saved stays unsaved: only the file's own values
  // are written back, with the two that this update changed.
  if (stat(name.c_str(), &st) == 0 || errno != ENOENT) {
    // A file that is there but cannot be read ends the attempt, so it is not overwritten with
    // values from memory. Only when stat reports ENOENT is the read skipped, and a new file is
    // then written from the copy of current.
    if (!onDisk.ReadIniFile(name)) return false;
  }
  NoteUpdate(onDisk, when, records);
  return onDisk.CreateIniFile(name, ConfHolder::PartAll);
}

std::string Printable(const std::string& text) {
  std::string bytes = text;
  // The loop below takes a zero byte for the end of the text, so such bytes are made visible first
  // and do not hide what follows them.
  std::replace(bytes.begin(), bytes.end(), '\0', '?');
  OwnedText valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  std::string out;
  std::size_t count = 0;
  for (const gchar* p = valid.get(); *p; p = g_utf8_next_char(p)) {
    // The limit counts characters, not bytes. The check comes before the next character is added,
    // so text of exactly kShownLineLength characters gets no ellipsis.
    if (count == kShownLineLength) {
      out += "\xe2\x80\xa6";  // an ellipsis
      break;
    }
    const gunichar c = g_utf8_get_char(p);
    // Control characters, among them escape (0x1b), delete and the range 0x80 to 0x9f, become "?";
    // the tab is let through.
    if ((c < 0x20 && c != '\t') || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
      out += '?';
    } else {
      // Copies all the bytes of the character, for instance two for an accented Latin letter.
      out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    ++count;
  }
  return out;
}

}  // namespace updater

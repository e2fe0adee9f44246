/*
 * Puts a schedule into effect as a systemd user timer or, where no user instance answers, as one
 * line of the crontab, and takes it out again. Apply checks the schedule, asks systemctl whether
 * an instance runs and picks the way; each way also removes what the other left, so that a scan is
 * not started twice. Marks in the unit files and at the end of the cron line tell this program's
 * entries from the user's own. The unit and cron texts are built by functions that run no helper,
 * apart from those that call systemctl and crontab under a time limit.
 */
#include "cli/ScheduleInstall.h"

#include <glib.h>
#include <glib/gi18n-lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "cli/ChildProcess.h"
#include "cli/ScheduleQuote.h"
#include "history/DiskFile.h"

namespace schedule {

// Removal and Installed find the units by these names, so units installed under other names would
// no longer be found.
const char kServiceName[] = "vantorgui-scheduled-scan.service";
const char kTimerName[] = "vantorgui-scheduled-scan.timer";
// The first line of both unit files. IsOurUnit compares it whole, so with a changed text, files
// written earlier would count as somebody else's and be left alone.
const char kUnitMark[] =
    "# Written by VantorGUI_Unix for its scheduled scans; its Schedule dialog replaces or "
    "removes this file.";
// Stands at the end of the command, where the shell that cron starts reads it as a comment.
const char kCronMark[] = "# vantorgui-scheduled-scan";

namespace {

// The answers of is-system-running that mean an instance is there. "degraded" counts, since timers
// still run when some unit has failed; "offline" and "unknown" are left out.
const char* const kSystemdStates[] = {"initializing", "starting",    "running",
                                      "degraded",     "maintenance", "stopping"};
// Not translated: OnCalendar takes English day names.
const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

std::string Owned(gchar* text) {
  std::string s(text ? text : "");
  g_free(text);
  return s;
}

std::string Shown(const std::string& path) {
  return Owned(g_filename_display_name(path.c_str()));
}

// What a helper said when it failed, fit to show.
std::string HelperText(const ChildResult& r) {
  // The most telling reason comes first: not started, then out of time, then the helper's own
  // error output, and the bare exit status only when it said nothing.
  if (!r.started) return r.error;
  if (r.timedOut) return _("it did not finish in time");
  // The output can hold any bytes, while the messages have to be valid UTF-8 to be shown.
  std::string text = Owned(g_utf8_make_valid(r.err.data(), static_cast<gssize>(r.err.size())));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = Owned(g_strdup_printf(_("exit status %d"), r.exitCode));
  return text;
}

ApplyResult Failure(std::string error) {
  ApplyResult r;
  r.error = std::move(error);
  return r;
}

ApplyResult Success(Backend backend) {
  ApplyResult r;
  r.ok = true;
  r.backend = backend;
  return r;
}

// lstat, not stat, so that a link that leads nowhere also counts as a file in the way.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Whether the file at `path` is a unit this program wrote.
bool IsOurUnit(const std::string& path) {
  // A file that cannot be read, or is not there, counts as not ours.
  std::string bytes, ignored;
  const std::string mark = std::string(kUnitMark) + "\n";
  return history::ReadWhole(path, &bytes, &ignored) && bytes.compare(0, mark.size(), mark) == 0;
}

bool IsMarkedCronLine(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line.pop_back();
  // Without the terminating zero that sizeof counts. The mark must follow a blank and so have
  // something before it: a line of the mark alone, or one with the mark stuck to a word, is left
  // to the user.
  const std::size_t n = sizeof kCronMark - 1;
  return line.size() > n && line.compare(line.size() - n, n, kCronMark) == 0 &&
         (line[line.size() - n - 1] == ' ' || line[line.size() - n - 1] == '\t');
}

ChildResult Systemctl(const Installer& in, std::initializer_list<const char*> args) {
  std::vector<std::string> argv = {in.systemctl, "--user"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunChild(argv, std::string(), in.timeoutSeconds);
}

// `format` has a %s for what systemctl said.
std::string SystemctlError(const char* format, const ChildResult& r) {
  return Owned(g_strdup_printf(format, HelperText(r).c_str()));
}

// NoProgram is kept apart from Failed because removal may take a missing crontab program as
// nothing to remove, while an installation cannot go on without it.
enum class TableRead { Ok, NoProgram, Failed };

TableRead ReadCrontab(const Installer& in, std::string* table, std::string* error) {
  // The "no crontab" message is looked for in the untranslated form.
  const ChildResult r =
      RunChild({in.crontab, "-l"}, std::string(), in.timeoutSeconds, {"LC_ALL=C"});
  if (!r.started) {
    *error = r.error;
    return TableRead::NoProgram;
  }
  if (r.Succeeded()) {
    *table = r.out;
    return TableRead::Ok;
  }
  // crontab -l fails for a user who has no table yet, which is an empty table here. Other failures
  // must not be taken for one, as the next write would then replace the user's lines with ours
  // alone.
  if (!r.timedOut && r.out.empty() && r.err.find("no crontab for") != std::string::npos) {
    table->clear();
    return TableRead::Ok;
  }
  *error = Owned(g_strdup_printf(_("The crontab cannot be read: %s"), HelperText(r).c_str()));
  return TableRead::Failed;
}

// "crontab -" replaces the whole table with its input, so `table` must hold the user's other lines
// too.
bool WriteCrontab(const Installer& in, const std::string& table, std::string* error) {
  const ChildResult r = RunChild({in.crontab, "-"}, table, in.timeoutSeconds);
  if (r.Succeeded()) return true;
  *error = Owned(g_strdup_printf(_("The crontab cannot be written: %s"), HelperText(r).c_str()));
  return false;
}

// Takes the marked line out of the crontab, if there is one. A crontab
// program that is not there holds no line of ours.
bool RemoveCronLine(const Installer& in, std::string* error) {
  std::string table;
  switch (ReadCrontab(in, &table, error)) {
    case TableRead::NoProgram:
      // ReadCrontab left a reason here, but a missing program is no failure for a removal.
      error->clear();
      return true;
    case TableRead::Failed:
      return false;
    case TableRead::Ok:
      break;
  }
  const std::string kept = ReplaceCronLine(table, std::string());
  // An unchanged table is not written back.
  return kept == table || WriteCrontab(in, kept, error);
}

// The unit files of this name in the folder that this program wrote.
std::vector<std::string> OurUnits(const Installer& in) {
  std::vector<std::string> ours;
  for (const char* name : {kTimerName, kServiceName}) {
    const std::string path = UnitFolder(in) + "/" + name;
    if (IsOurUnit(path)) ours.push_back(path);
  }
  return ours;
}

// Disables and removes the units this program wrote, when they are there.
// Without a user instance to ask, the link that enabling made is removed
// by hand.
bool RemoveUnits(const Installer& in, bool systemd, std::string* error) {
  const std::vector<std::string> ours = OurUnits(in);
  // With nothing of ours there, systemctl is not called at all.
  if (ours.empty()) return true;
  const std::string wants = UnitFolder(in) + "/timers.target.wants/" + kTimerName;
  if (systemd) {
    // A timer that was never enabled cannot be disabled; its files still go.
    Systemctl(in, {"disable", "--now", kTimerName});
  } else {
    // systemctl links the unit file by its full name.
    const std::string timer = UnitFolder(in) + "/" + kTimerName;
    char target[PATH_MAX];
    // readlink adds no terminating zero, so the length it returns bounds the string. The link goes
    // only if it names our timer file exactly; one that the user pointed elsewhere stays.
    const ssize_t n = readlink(wants.c_str(), target, sizeof target);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == timer) unlink(wants.c_str());
  }
  for (const std::string& f : ours) {
    // A file that has vanished since it was listed is as good as removed.
    if (unlink(f.c_str()) != 0 && errno != ENOENT) {
      *error = history::FileError(_("%s cannot be removed: %s"), f, errno);
      return false;
    }
  }
  if (systemd) {
    const ChildResult r = Systemctl(in, {"daemon-reload"});
    if (!r.Succeeded()) {
      *error = SystemctlError(_("systemctl could not reload the user's units: %s"), r);
      return false;
    }
  }
  return true;
}

// Both names are checked before either file is written, so a foreign file stops the installation
// with nothing changed.
ApplyResult InstallUnits(const Schedule& s, const std::string& program, const Installer& in) {
  const std::string folder = UnitFolder(in);
  // Replace only what this program wrote.
  for (const char* name : {kServiceName, kTimerName}) {
    const std::string path = folder + "/" + name;
    if (Exists(path) && !IsOurUnit(path))
      return Failure(Owned(
          g_strdup_printf(_("%s was not written by this program; the schedule leaves it alone."),
                          Shown(path).c_str())));
  }
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0)
    return Failure(history::FileError(_("The folder %s cannot be made: %s"), folder, errno));
  std::string error;
  // The service is written first, so the timer is not put in place without the unit it starts.
  if (!history::ReplaceWhole(folder + "/" + kServiceName, ServiceUnit(s, program), &error) ||
      !history::ReplaceWhole(folder + "/" + kTimerName, TimerUnit(s), &error))
    return Failure(error);
  // systemd has to read the new files before it can enable and start the timer from them.
  ChildResult r = Systemctl(in, {"daemon-reload"});
  if (!r.Succeeded())
    return Failure(SystemctlError(_("systemctl could not reload the user's units: %s"), r));
  r = Systemctl(in, {"enable", kTimerName});
  if (!r.Succeeded())
    return Failure(
        SystemctlError(_("systemctl could not enable the timer of the scheduled scan: %s"), r));
  // A timer that runs already takes its new time only when it starts again.
  r = Systemctl(in, {"restart", kTimerName});
  if (!r.Succeeded())
    return Failure(
        SystemctlError(_("systemctl could not start the timer of the scheduled scan: %s"), r));
  // Comes last, so that a failure in an earlier step leaves a working cron line in place.
  if (!RemoveCronLine(in, &error)) return Failure(error);
  return Success(Backend::Systemd);
}

ApplyResult InstallCronLine(const Schedule& s, const std::string& program, const Installer& in) {
  const std::string line = CronLine(s, program);
  // CronLine is empty when the command cannot be put on one crontab line.
  if (line.empty())
    return Failure(
        _("A folder whose name holds a line break can be scanned on a schedule only "
          "through systemd, and no systemd user instance runs."));
  std::string table, error;
  // Read before the units are removed: without a usable crontab, the old units stay.
  switch (ReadCrontab(in, &table, &error)) {
    case TableRead::NoProgram:
      return Failure(
          _("Scheduled scans need a systemd user instance or cron, and neither is "
            "there."));
    case TableRead::Failed:
      return Failure(error);
    case TableRead::Ok:
      break;
  }
  // false, because this way is taken only when no user instance answered.
  if (!RemoveUnits(in, false, &error)) return Failure(error);
  const std::string updated = ReplaceCronLine(table, line);
  if (updated != table && !WriteCrontab(in, updated, &error)) return Failure(error);
  return Success(Backend::Cron);
}

}  // namespace

// The installer's own folder wins, then XDG_CONFIG_HOME, then .config in the home folder. A
// relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
std::string UnitFolder(const Installer& installer) {
  if (!installer.unitFolder.empty()) return installer.unitFolder;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/systemd/user";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : g_get_home_dir()) + "/.config/systemd/user";
}

// Weekly on day 3 at 4:05 gives "Wed *-*-* 04:05:00", daily "*-*-* 04:05:00". The range test keeps
// the index inside kWeekdays.
std::string CalendarSpec(const Schedule& s) {
  char time[32];
  std::snprintf(time, sizeof time, "*-*-* %02d:%02d:00", s.hour, s.minute);
  if (s.frequency == Frequency::Weekly && s.weekday >= 1 && s.weekday <= 7)
    return std::string(kWeekdays[s.weekday - 1]) + " " + time;
  return time;
}

std::string ServiceUnit(const Schedule& s, const std::string& program) {
  // The mark has to come first, since IsOurUnit compares from the first byte.
  return std::string(kUnitMark) +
         "\n[Unit]\nDescription=" + SystemdText(_("Scheduled virus scan of VantorGUI_Unix")) +
         "\n\n[Service]\nType=oneshot\nExecStart=" + SystemdCommandLine(ScanCommand(s, program)) +
         "\n"
         // A scan in the background should not slow down whoever works.
         "Nice=10\nIOSchedulingClass=idle\n";
}

// WantedBy makes "systemctl enable" put the link into timers.target.wants that RemoveUnits looks
// for.
std::string TimerUnit(const Schedule& s) {
  return std::string(kUnitMark) + "\n[Unit]\nDescription=" +
         SystemdText(_("Timer of the scheduled virus scan of VantorGUI_Unix")) +
         "\n\n[Timer]\nOnCalendar=" + CalendarSpec(s) +
         "\n"
         // A run missed while the computer was off happens at the next start.
         "Persistent=true\nUnit=" +
         kServiceName + "\n\n[Install]\nWantedBy=timers.target\n";
}

// Cron counts Sunday as 0, so % 7 turns 7 into 0 and leaves 1 to 6 as they are: Sunday at 3:00
// starts with "0 3 * * 0".
std::string CronLine(const Schedule& s, const std::string& program) {
  const std::optional<std::string> command = CronCommandLine(ScanCommand(s, program));
  if (!command) return std::string();
  char fields[48];
  if (s.frequency == Frequency::Weekly)
    std::snprintf(fields, sizeof fields, "%d %d * * %d", s.minute, s.hour, s.weekday % 7);
  else
    std::snprintf(fields, sizeof fields, "%d %d * * *", s.minute, s.hour);
  return std::string(fields) + " " + *command + " " + kCronMark;
}

// Puts `line` where the first marked line stands and drops further marked ones; an empty `line`
// removes them all. The other lines keep their bytes: "a", ours, "b" becomes "a", the new line,
// "b".
std::string ReplaceCronLine(const std::string& table, const std::string& line) {
  std::string out;
  // With nothing to place, this starts as true, so marked lines are dropped and nothing is added
  // at the end.
  bool placed = line.empty();
  for (std::size_t from = 0; from < table.size();) {
    std::size_t lf = table.find('\n', from);
    // A segment includes its line feed; the last one may have none.
    const std::size_t end = lf == std::string::npos ? table.size() : lf + 1;
    const std::string segment = table.substr(from, end - from);
    from = end;
    if (!IsMarkedCronLine(segment.substr(0, segment.find('\n')))) {
      out += segment;
    } else if (!placed) {
      out += line + "\n";
      placed = true;
    }
  }
  if (!placed) {
    // Without this, the new entry would run on in the last line of a table that does not end in a
    // line feed.
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += line + "\n";
  }
  return out;
}

bool SystemdUserInstance(const Installer& installer) {
  const ChildResult r = Systemctl(installer, {"is-system-running"});
  if (!r.started || r.timedOut) return false;
  // The printed word decides, not the exit status, which is not zero for states such as
  // "degraded".
  const std::string state = r.out.substr(0, r.out.find('\n'));
  for (const char* known : kSystemdStates)
    if (state == known) return true;
  return false;
}

ApplyResult Apply(const Schedule& s, const std::string& program, const Installer& installer) {
  const std::string problem = Problem(s);
  if (!problem.empty()) return Failure(problem);
  // Off starts no command, so it can be applied whatever `program` is.
  if (s.frequency != Frequency::Off && (program.empty() || program[0] != '/'))
    return Failure(Owned(
        g_strdup_printf(_("The scan command %s is not a full name."), Shown(program).c_str())));
  const bool systemd = SystemdUserInstance(installer);
  if (s.frequency == Frequency::Off) {
    std::string error;
    // Off clears both places, as either may hold an earlier schedule.
    if (!RemoveUnits(installer, systemd, &error) || !RemoveCronLine(installer, &error))
      return Failure(error);
    return Success(Backend::None);
  }
  return systemd ? InstallUnits(s, program, installer) : InstallCronLine(s, program, installer);
}

// Goes by the marks found and does not ask whether the timer is active. Units count before a cron
// line, and a crontab that cannot be read counts as holding none.
Backend Installed(const Installer& installer) {
  if (!OurUnits(installer).empty()) return Backend::Systemd;
  std::string table, error;
  if (ReadCrontab(installer, &table, &error) == TableRead::Ok &&
      ReplaceCronLine(table, std::string()) != table)
    return Backend::Cron;
  return Backend::None;
}

}  // namespace schedule

// Putting a schedule where it runs without the window: a systemd user
// timer and service, or, where no systemd user instance runs, a line of
// the user's crontab. Each piece is marked as this program's, so that a
// new schedule replaces it and "off" removes it and nothing else.
#pragma once

#include <string>
#include <vector>

#include "cli/Schedule.h"

namespace schedule {

// The units' names in the user's unit folder.
extern const char kServiceName[];  // "vantorgui-scheduled-scan.service"
extern const char kTimerName[];    // "vantorgui-scheduled-scan.timer"
// The first line of both unit files.
extern const char kUnitMark[];
// The end of the crontab line (a comment for the shell that runs it).
extern const char kCronMark[];

// Where the schedule goes and what installs it.
struct Installer {
  std::string systemctl = "systemctl";  // looked up on PATH unless it holds a slash
  std::string crontab = "crontab";
  // The user's unit folder; "" for $XDG_CONFIG_HOME/systemd/user, or
  // ~/.config/systemd/user without it, as the systemd user instance reads.
  std::string unitFolder;
  // The longest wait for one run of systemctl or crontab.
  int timeoutSeconds = 30;
};

enum class Backend { None, Systemd, Cron };

struct ApplyResult {
  bool ok = false;
  Backend backend = Backend::None;  // where the schedule is now
  std::string error;                // in the user's language, when !ok
};

// The user's unit folder as `installer` names it (see Installer).
std::string UnitFolder(const Installer& installer);

// The two unit files for `s` running `program` (vantor-scan).
std::string ServiceUnit(const Schedule& s, const std::string& program);
std::string TimerUnit(const Schedule& s);
// The OnCalendar= value: "*-*-* 03:00:00", or "Mon *-*-* 03:00:00" weekly.
std::string CalendarSpec(const Schedule& s);

// The crontab line for `s`, marked; "" when a name cannot be on one.
std::string CronLine(const Schedule& s, const std::string& program);

// `table` (a crontab) with every marked line dropped and, when `line` is
// not empty, `line` in the place of the first one (or at the end). Every
// other line stays byte for byte.
std::string ReplaceCronLine(const std::string& table, const std::string& line);

// Whether a systemd user instance runs to start the timer.
bool SystemdUserInstance(const Installer& installer);

// Installs `s` (Off: removes what an earlier schedule installed): the
// systemd units when a user instance runs, else the crontab line, and
// takes away the other of the two when it is there. Blocks for the
// helpers' runs (see Installer::timeoutSeconds).
ApplyResult Apply(const Schedule& s, const std::string& program, const Installer& installer);

// Where a schedule of this program is installed now.
Backend Installed(const Installer& installer);

}  // namespace schedule

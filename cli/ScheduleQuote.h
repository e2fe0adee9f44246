// Writing a command line so that the program that reads it back (systemd
// for a unit's ExecStart=, cron and then the shell for a crontab line)
// hands the scan command exactly the bytes of each name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace schedule {

// One argument of an ExecStart= line, in double quotes: backslash and
// quote escaped, "%" and "$" doubled (no specifier or variable is taken
// from a name), control characters and bytes that are not UTF-8 as \xHH.
std::string SystemdWord(const std::string& word);

// The program of an ExecStart= line: as SystemdWord, but "$" stays as it
// is, since systemd puts no variables into the program's name.
std::string SystemdProgram(const std::string& path);

// `argv` as the words of an ExecStart= line.
std::string SystemdCommandLine(const std::vector<std::string>& argv);

// A line of free text for a unit file (Description=): "%" doubled, line
// breaks as spaces.
std::string SystemdText(const std::string& text);

// One word of a crontab command: quoted for the POSIX shell, and every "%"
// (which cron turns into a line break) written as \% outside the quotes.
// nullopt for a word with a line feed or a carriage return, which no
// crontab line can hold.
std::optional<std::string> CronWord(const std::string& word);

// `argv` as a crontab command; nullopt when a word cannot be written.
std::optional<std::string> CronCommandLine(const std::vector<std::string>& argv);

}  // namespace schedule

/*
 * Turns the facts of a process's start into one escaped text line, appends it to a log per
 * program, and reads such lines back. StartFields collects the pairs, AppendRecord asks LogDir for
 * the folder, escapes the values and writes the line, and ParseRecord undoes both steps. Escaping
 * is what frees the tab and the newline to act as separators, so EscapeField and UnescapeField
 * must change together. Keys are written as they are and must hold no tab, newline or '='.
 */
#include "common/Record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "config/InstallPaths.h"

namespace standin {
namespace {

bool MakeDirs(const std::string& dir) {
  std::string partial;
  std::size_t at = 0;
  while (at != std::string::npos) {
    // Starting at index 1 skips a leading slash: "/a/b" creates "/a", then finds no further slash
    // and creates the whole path.
    at = dir.find('/', at + 1);
    partial = dir.substr(0, at);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // mkdir also reports EEXIST for a plain file, so the result is checked to be a folder.
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DefaultLogDir() {
  if (paths::Root[0] != '\0') return std::string(paths::Root) + "/var/log/standin";
  return "/tmp/vantor-standin-" + std::to_string(getuid());
}

std::string ReadSmallFile(const std::string& name) {
  std::ifstream in(name);
  std::string text;
  std::getline(in, text);
  return text;
}

std::string Cwd() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace

std::string LogDir() {
  const char* fromEnv = std::getenv("VT_STANDIN_LOG_DIR");
  std::string dir = fromEnv != nullptr ? fromEnv : DefaultLogDir();
  if (dir.empty()) return dir;
  if (!MakeDirs(dir)) return std::string();
  if (fromEnv == nullptr && paths::Root[0] == '\0') {
    // A fixed name under /tmp: only use it when it is our own folder and
    // not a link somebody else placed there.
    struct stat st;
    // lstat looks at the name itself, where the stat in MakeDirs would follow a link to its
    // target.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
      return std::string();
    }
  }
  return dir;
}

std::string EscapeField(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  // As unsigned char, bytes from 0x80 up stay out of the c < 0x20 test below.
  for (unsigned char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string UnescapeField(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end introduces nothing and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    if (next == 't') {
      out += '\t';
    } else if (next == 'n') {
      out += '\n';
    } else if (next == 'x' && i + 2 < value.size()) {
      // i stands on the x and both digits are inside the string: "\x07" gives byte 7, and i += 2
      // leaves the loop's ++i on the character after it.
      out += static_cast<char>(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += next;
    }
  }
  return out;
}

Fields StartFields(const std::string& program, int argc, char** argv) {
  Fields fields;
  timeval tv;
  gettimeofday(&tv, nullptr);
  char when[64];
  // The padding to six digits matters: 5 microseconds must read ".000005", not ".5".
  std::snprintf(when, sizeof when, "%lld.%06ld", static_cast<long long>(tv.tv_sec),
                static_cast<long>(tv.tv_usec));
  const pid_t ppid = getppid();
  fields.emplace_back("program", program);
  fields.emplace_back("time", when);
  fields.emplace_back("pid", std::to_string(getpid()));
  fields.emplace_back("ppid", std::to_string(ppid));
  fields.emplace_back("pgid", std::to_string(getpgrp()));
  fields.emplace_back("sid", std::to_string(getsid(0)));
  fields.emplace_back("parent", ReadSmallFile("/proc/" + std::to_string(ppid) + "/comm"));
  fields.emplace_back("cwd", Cwd());
  fields.emplace_back("argc", std::to_string(argc));
  for (int i = 0; i < argc; ++i) fields.emplace_back("arg" + std::to_string(i), argv[i]);
  for (const char* name : {"HOME", "DISPLAY", "PATH", "PWD", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr) fields.emplace_back(std::string("env.") + name, value);
  }
  return fields;
}

bool AppendRecord(const std::string& program, const Fields& fields) {
  const std::string dir = LogDir();
  if (dir.empty()) return false;
  std::string line;
  for (const auto& [key, value] : fields) {
    if (!line.empty()) line += '\t';
    line += key;
    line += '=';
    line += EscapeField(value);
  }
  line += '\n';
  const std::string name = dir + "/" + program + ".log";
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A short write counts as a failure and is not continued, since a second write could land behind
  // another process's record.
  const ssize_t written = write(fd, line.data(), line.size());
  close(fd);
  return written == static_cast<ssize_t>(line.size());
}

Fields ParseRecord(const std::string& line) {
  Fields fields;
  std::size_t start = 0;
  // Without a further tab, start ends up one past the line's size, which stops the loop.
  while (start <= line.size()) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) tab = line.size();
    const std::string field = line.substr(start, tab - start);
    // The first '=' splits, so a value may contain more of them; a field without one is dropped.
    const std::size_t eq = field.find('=');
    if (eq != std::string::npos) {
      fields.emplace_back(field.substr(0, eq), UnescapeField(field.substr(eq + 1)));
    }
    start = tab + 1;
  }
  return fields;
}

}  // namespace standin

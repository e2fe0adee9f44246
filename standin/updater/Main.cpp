// The stand-in updater: brings the installation's virus bases up to date
// from a mirror folder of the private root. It takes a few seconds, says
// what it does on standard output and in the log file the user's settings
// name, ends with the result lines the program reads there, and ends
// promptly when it is stopped: on SIGTERM, SIGINT or SIGHUP, on SIGKILL of
// course, and when the process that started it goes away.
//
// VT_UPDATER_MODE picks what a run does, so that every ending can be
// shown: "update" (the default) fetches from the mirror; "fail" gives up
// with the reason VT_UPDATER_FAIL_REASON; "slow" takes two minutes unless
// VT_UPDATER_SECONDS says otherwise, time enough to press Stop; "silent"
// updates like "update" but writes no result line, as an updater of
// another vendor would.
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/Env.h"
#include "common/Record.h"
#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "engine/Signatures.h"
#include "updater/ResultLines.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStop(int) {
  g_stop = 1;
}

std::string Dir(const char* variable, const std::string& fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

bool ReadFile(const std::string& name, std::string* content) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *content = out.str();
  return true;
}

bool EndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool IsBase(const std::string& name) {
  return EndsWith(name, ".vdb") || EndsWith(name, ".VDB");
}

// The files to fetch: the names in the mirror's update list (one a line,
// '#' for comments), else every base and list file of the mirror. False
// when the mirror cannot be read at all.
bool FilesToFetch(const std::string& mirror, std::vector<std::string>* names) {
  std::string list;
  if (ReadFile(mirror + "/update.vrl", &list)) {
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string name;
      if (!(words >> name) || name[0] == '#') continue;
      // A name from the list must stay inside the bases folder.
      if (name.find('/') != std::string::npos || name == "." || name == "..") continue;
      names->push_back(name);
    }
    names->push_back("update.vrl");
  } else if (DIR* d = opendir(mirror.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (IsBase(name) || EndsWith(name, ".vrl")) names->push_back(name);
    }
    closedir(d);
    std::sort(names->begin(), names->end());
  } else {
    return false;
  }
  names->erase(std::unique(names->begin(), names->end()), names->end());
  return true;
}

bool IsNewer(const std::string& from, const std::string& to) {
  struct stat a, b;
  if (stat(from.c_str(), &a) != 0) return false;
  if (stat(to.c_str(), &b) != 0) return true;
  const long va = standin::BaseFileVersion(from);
  const long vb = standin::BaseFileVersion(to);
  if (va >= 0 && vb >= 0) return va > vb;
  std::string ca, cb;
  if (!ReadFile(from, &ca) || !ReadFile(to, &cb)) return false;
  return ca != cb && a.st_mtime >= b.st_mtime;
}

// Writes beside the target and renames, so that a scan running meanwhile
// reads either the old base or the new one, never half of one.
bool CopyInto(const std::string& from, const std::string& to) {
  std::string content;
  if (!ReadFile(from, &content)) return false;
  std::string temp = to + ".part.XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
            fchmod(fd, 0644) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), to.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// The signature records the scanner would load from `bases`.
long CountRecords(const std::string& bases) {
  std::vector<std::string> files;
  if (DIR* d = opendir(bases.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (IsBase(e->d_name)) files.push_back(bases + "/" + e->d_name);
    }
    closedir(d);
  }
  std::vector<standin::Signature> signatures;
  std::vector<std::string> warnings;
  for (const std::string& file : files) standin::LoadBaseFile(file, &signatures, &warnings);
  return static_cast<long>(signatures.size());
}

// The log file: VT_UPDATER_LOG when set (empty: none), else the one the
// user's settings file names, as the installation's updater finds it. A
// user without a settings file gets no log, and nothing is made in a home
// that has no workspace.
std::string LogFileName() {
  if (const char* forced = std::getenv("VT_UPDATER_LOG")) return forced;
  ConfHolder settings;
  const std::string file = settings.GetMyVantorIniFile();
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !settings.ReadIniFile(file)) return "";
  return settings.GetValueS("UD_LogFileName");
}

// Every line goes to standard output and to the log file.
class Output {
 public:
  explicit Output(const std::string& logName) {
    if (logName.empty()) return;
    log_ = open(logName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (log_ < 0) {
      std::fprintf(stderr, "updater: cannot write the log file %s: %s\n", logName.c_str(),
                   std::strerror(errno));
    }
  }
  ~Output() {
    if (log_ >= 0) close(log_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  __attribute__((format(printf, 2, 3))) void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Line(buffer);
  }
  // A line of the log only: the result lines are for the program.
  void Result(const char* word, const std::string& value = "") {
    WriteLog(updater::result::Line(word, value) + "\n");
  }

 private:
  void Line(const std::string& text) {
    std::printf("%s\n", text.c_str());
    WriteLog(text + "\n");
  }
  void WriteLog(const std::string& text) {
    if (log_ < 0) return;
    ssize_t ignored = write(log_, text.data(), text.size());
    (void)ignored;
  }
  int log_ = -1;
};

std::string Now() {
  const std::time_t now = std::time(nullptr);
  struct tm local;
  char text[64] = "";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  standin::Fields start = standin::StartFields("updater", argc, argv);
  start.emplace(start.begin() + 1, "event", "start");
  standin::AppendRecord("updater", start);

  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) return 1;  // the parent was gone before the request took hold
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  const std::string mode = Dir("VT_UPDATER_MODE", "update");
  const std::string mirror =
      Dir("VT_UPDATER_MIRROR", std::string(paths::Root) + "/var/vantor/mirror");
  const std::string bases = Dir("VT_UPDATER_BASES", paths::BasesDir);
  const long totalMs = standin::EnvLong("VT_UPDATER_SECONDS", mode == "slow" ? 120 : 3) * 1000;
  const bool speaks = mode != "silent";

  Output out(LogFileName());
  std::printf("Vantor stand-in updater\n");
  out.Say("Update started %s (mode %s)", Now().c_str(), mode.c_str());
  out.Say("Mirror: %s", mirror.c_str());
  out.Say("Bases: %s", bases.c_str());

  std::string error;
  std::vector<std::string> files;
  if (mode == "fail") {
    error = Dir("VT_UPDATER_FAIL_REASON", "the update server does not answer");
  } else if (mode != "update" && mode != "slow" && mode != "silent") {
    error = "unknown mode " + mode;
  } else if (!FilesToFetch(mirror, &files)) {
    error = "the mirror " + mirror + " cannot be read: " + std::strerror(errno);
  } else if (files.empty()) {
    error = "the mirror " + mirror + " has no bases";
  }

  int updated = 0, failed = 0;
  std::string firstFailure;
  const std::size_t steps = std::max<std::size_t>(files.size(), 1);
  bool stopped = !standin::SleepMs(totalMs / static_cast<long>(steps + 1), &g_stop);
  for (std::size_t i = 0; i < files.size() && !stopped; ++i) {
    const std::string from = mirror + "/" + files[i];
    const std::string to = bases + "/" + files[i];
    const int percent = static_cast<int>((i + 1) * 100 / files.size());
    if (!IsNewer(from, to)) {
      out.Say("[%3d%%] %s: up to date", percent, files[i].c_str());
    } else if (CopyInto(from, to)) {
      ++updated;
      out.Say("[%3d%%] %s: updated", percent, files[i].c_str());
    } else {
      ++failed;
      const std::string why = files[i] + ": " + std::strerror(errno);
      if (firstFailure.empty()) firstFailure = why;
      out.Say("[%3d%%] %s: cannot be copied: %s", percent, files[i].c_str(), std::strerror(errno));
    }
    stopped = !standin::SleepMs(totalMs / static_cast<long>(steps + 1), &g_stop);
  }
  if (error.empty() && failed > 0) {
    error = std::to_string(failed) + (failed == 1 ? " base" : " bases") + " could not be copied (" +
            firstFailure + ")";
  }

  if (stopped) {
    out.Say("Update stopped");
  } else if (!error.empty()) {
    out.Say("Update failed: %s", error.c_str());
  } else {
    out.Say("Update finished: %d updated, %d failed", updated, failed);
  }
  if (speaks) {
    out.Result(updater::result::kUpdated, std::to_string(updated));
    out.Result(updater::result::kRecords, std::to_string(CountRecords(bases)));
    if (stopped) {
      out.Result(updater::result::kStopped);
    } else if (!error.empty()) {
      out.Result(updater::result::kError, error);
    }
  }

  standin::Fields end = standin::StartFields("updater", 0, nullptr);
  end.emplace(end.begin() + 1, "event", stopped ? "stopped" : "end");
  end.emplace_back("updated", std::to_string(updated));
  standin::AppendRecord("updater", end);
  return stopped ? 143 : (error.empty() ? 0 : 1);
}

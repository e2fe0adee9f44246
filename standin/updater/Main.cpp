// The stand-in updater: brings the installation's virus bases up to date
// from a mirror folder of the private root. It takes a few seconds, says
// what it does on standard output, and ends promptly when it is stopped:
// on SIGTERM, SIGINT or SIGHUP, on SIGKILL of course, and when the process
// that started it goes away (the program's Stop kills the shell that runs
// the updater, or cancels the thread that waits for it).
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/InstallPaths.h"
#include "common/Env.h"
#include "common/Record.h"
#include "engine/Signatures.h"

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

// The files to fetch: the names in the mirror's update list (one a line,
// '#' for comments), else every base and list file of the mirror.
std::vector<std::string> FilesToFetch(const std::string& mirror) {
  std::vector<std::string> names;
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
      names.push_back(name);
    }
    names.push_back("update.vrl");
  } else if (DIR* d = opendir(mirror.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (EndsWith(name, ".vdb") || EndsWith(name, ".VDB") || EndsWith(name, ".vrl")) {
        names.push_back(name);
      }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
  }
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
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

  const std::string mirror =
      Dir("VT_UPDATER_MIRROR", std::string(paths::Root) + "/var/vantor/mirror");
  const std::string bases = Dir("VT_UPDATER_BASES", paths::BasesDir);
  const long totalMs = standin::EnvLong("VT_UPDATER_SECONDS", 3) * 1000;

  std::printf("Vantor stand-in updater\nMirror: %s\nBases: %s\n", mirror.c_str(), bases.c_str());
  const std::vector<std::string> files = FilesToFetch(mirror);
  if (files.empty()) std::printf("Nothing to fetch: the mirror has no bases\n");
  int updated = 0, failed = 0;
  const std::size_t steps = std::max<std::size_t>(files.size(), 1);
  bool stopped = !standin::SleepMs(totalMs / static_cast<long>(steps + 1), &g_stop);
  for (std::size_t i = 0; i < files.size() && !stopped; ++i) {
    const std::string from = mirror + "/" + files[i];
    const std::string to = bases + "/" + files[i];
    const int percent = static_cast<int>((i + 1) * 100 / files.size());
    if (!IsNewer(from, to)) {
      std::printf("[%3d%%] %s: up to date\n", percent, files[i].c_str());
    } else if (CopyInto(from, to)) {
      ++updated;
      std::printf("[%3d%%] %s: updated\n", percent, files[i].c_str());
    } else {
      ++failed;
      std::printf("[%3d%%] %s: cannot be copied: %s\n", percent, files[i].c_str(),
                  std::strerror(errno));
    }
    stopped = !standin::SleepMs(totalMs / static_cast<long>(steps + 1), &g_stop);
  }
  if (stopped) {
    std::printf("Update stopped\n");
  } else {
    std::printf("Update finished: %d updated, %d failed\n", updated, failed);
  }
  standin::Fields end = standin::StartFields("updater", 0, nullptr);
  end.emplace(end.begin() + 1, "event", stopped ? "stopped" : "end");
  end.emplace_back("updated", std::to_string(updated));
  standin::AppendRecord("updater", end);
  return stopped ? 143 : (failed > 0 ? 1 : 0);
}

#include "plan/Keeper.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/Bases.h"
#include "plan/Texts.h"

namespace vtupdate {
namespace {

constexpr char kDefaultFolder[] = "/var/lib/clamav";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Real(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string OwnerName(const std::string& statusFile) {
  std::istringstream status(ReadWhole(statusFile));
  std::string line;
  while (std::getline(status, line)) {
    if (!StartsWith(line, "Uid:")) continue;
    const long uid = std::strtol(line.c_str() + 4, nullptr, 10);
    struct passwd pw, *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(static_cast<uid_t>(uid), &pw, buffer, sizeof buffer, &found) == 0 && found) {
      return found->pw_name;
    }
    return std::to_string(uid);
  }
  return "?";
}

}  // namespace

bool ReadSignedHeader(const std::string& path, SignedHeader* out) {
  std::ifstream in(path, std::ios::binary);
  char header[512];
  if (!in.read(header, sizeof header)) return false;
  // The header is padded with blanks to its 512 bytes.
  std::string text(header, sizeof header);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  if (!StartsWith(text, "ClamAV-VDB:")) return false;
  // The build time holds colons of its own ("14 Jun 2024 06:27 -0400"),
  // so the fields are taken from both ends: version, signatures and level
  // after it, stime last.
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = text.find(':', start);
    if (colon == std::string::npos) {
      fields.push_back(text.substr(start));
      break;
    }
    fields.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  if (fields.size() < 9) return false;
  const std::size_t n = fields.size();
  // The last field: stime, then padding blanks.
  const char* stime = fields[n - 1].c_str();
  char* end = nullptr;
  const long long built = std::strtoll(stime, &end, 10);
  if (end == stime) return false;
  // Counting back from stime: builder, dsig, md5, level, signatures, version.
  const long version = std::strtol(fields[n - 7].c_str(), &end, 10);
  if (*end != '\0') return false;
  const long signatures = std::strtol(fields[n - 6].c_str(), &end, 10);
  if (*end != '\0') return false;
  out->version = version;
  out->signatures = signatures;
  out->built = built;
  return true;
}

std::string ConfiguredFolder(const std::string& confFile) {
  std::istringstream conf(ReadWhole(confFile));
  std::string line, folder = kDefaultFolder;
  while (std::getline(conf, line)) {
    std::istringstream words(line);
    std::string option;
    if (!(words >> option) || option != "DatabaseDirectory") continue;
    std::string value;
    std::getline(words, value);
    const std::size_t first = value.find_first_not_of(" \t");
    const std::size_t last = value.find_last_not_of(" \t\r");
    if (first != std::string::npos) folder = value.substr(first, last - first + 1);
  }
  return folder;
}

std::string DaemonFolder(const std::vector<std::string>& argv, const std::string& defaultConf) {
  bool daemon = false;
  std::string datadir, conf = defaultConf;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    const bool last = i + 1 == argv.size();
    if (a == "-d" || a == "--daemon") {
      daemon = true;
    } else if (StartsWith(a, "--datadir=")) {
      datadir = a.substr(10);
    } else if (a == "--datadir" && !last) {
      datadir = argv[++i];
    } else if (StartsWith(a, "--config-file=")) {
      conf = a.substr(14);
    } else if (a == "--config-file" && !last) {
      conf = argv[++i];
    }
  }
  if (!daemon) return "";
  return datadir.empty() ? ConfiguredFolder(conf) : datadir;
}

std::vector<Keeper> DaemonKeepers(const std::string& procRoot, const std::string& defaultConf) {
  std::vector<Keeper> keepers;
  DIR* proc = opendir(procRoot.c_str());
  if (!proc) return keepers;
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const std::string dir = procRoot + "/" + e->d_name;
    std::string comm = ReadWhole(dir + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm != "freshclam") continue;
    const std::string raw = ReadWhole(dir + "/cmdline");
    std::vector<std::string> argv;
    for (std::size_t start = 0; start < raw.size();) {
      const std::size_t nul = raw.find('\0', start);
      argv.push_back(raw.substr(start, nul - start));
      if (nul == std::string::npos) break;
      start = nul + 1;
    }
    const std::string folder = DaemonFolder(argv, defaultConf);
    if (folder.empty()) continue;
    // TRANSLATORS: who keeps the system's databases; %ld is a process id, %s a user name.
    keepers.push_back({Printf(_("the freshclam daemon (process %ld of user %s)"), pid,
                              OwnerName(dir + "/status").c_str()),
                       folder});
  }
  closedir(proc);
  return keepers;
}

DatabasesAge AgeOf(const std::string& folder) {
  DatabasesAge age;
  DIR* d = opendir(folder.c_str());
  if (!d) return age;
  long long newest = 0;
  bool any = false;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (!vtclam::IsClamDatabaseName(name)) continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    any = true;
    if (st.st_mtime > newest) newest = st.st_mtime;
    SignedHeader header;
    if ((name == "daily.cvd" || name == "daily.cld") && ReadSignedHeader(path, &header) &&
        header.version > age.dailyVersion) {
      age.dailyVersion = header.version;
      age.time = header.built;
    }
  }
  closedir(d);
  age.known = any;
  if (any && age.dailyVersion < 0) age.time = newest;
  return age;
}

SystemVerdict JudgeSystem(const std::vector<std::string>& systemFolders,
                          const std::vector<Keeper>& keepers, std::time_t now) {
  SystemVerdict verdict;
  if (systemFolders.empty()) return verdict;
  for (const std::string& folder : systemFolders) {
    const auto keeper = std::find_if(keepers.begin(), keepers.end(),
                                     [&](const Keeper& k) { return SameFolder(k.folder, folder); });
    SystemVerdict here;
    here.folder = folder;
    here.age = AgeOf(folder);
    if (keeper == keepers.end()) return here;
    here.who = keeper->who;
    if (!here.age.known || now - here.age.time > kCurrentSeconds) {
      here.kind = SystemVerdict::Outdated;
      return here;
    }
    if (verdict.kind != SystemVerdict::Current) {
      verdict = here;
      verdict.kind = SystemVerdict::Current;
    }
  }
  return verdict;
}

std::vector<std::string> MaskFolders(const std::vector<std::string>& masks) {
  std::vector<std::string> folders;
  for (const std::string& mask : masks) {
    const std::size_t slash = mask.rfind('/');
    if (slash == std::string::npos) continue;
    std::string folder = slash == 0 ? "/" : mask.substr(0, slash);
    bool seen = false;
    for (const std::string& f : folders) seen = seen || f == folder;
    if (!seen) folders.push_back(folder);
  }
  return folders;
}

bool SameFolder(const std::string& a, const std::string& b) {
  return Real(a) == Real(b);
}

}  // namespace vtupdate

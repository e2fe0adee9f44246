/*
 * Fills a Settings value from the configuration file and answers which names and paths a scan
 * takes. LoadSettings stores exclusions in the form Absolute gives them, which Excluded relies on
 * when it compares prefixes. TypeSelected asks the ConfHolder that LoadSettings attaches last, so
 * ByType needs loaded settings.
 */
#include "core/Settings.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include "config/ConfHolder.h"
#include "names/ReportNames.h"

namespace vtclam {

// The match is exact, so "delete" or an empty word gives Report, which leaves files alone.
Action ActionOfWord(const std::string& word) {
  if (word == "Delete") return Action::Delete;
  if (word == "Cure") return Action::Cure;
  return Action::Report;
}

// Works on the text alone: "..", "." and links stay as written. In "/home/u", "docs/" becomes
// "/home/u/docs" and an empty path the directory itself.
std::string Absolute(const std::string& path) {
  std::string out = path;
  if (out.empty() || out[0] != '/') {
    std::string cwd(4096, '\0');
    const bool known = getcwd(cwd.data(), cwd.size()) != nullptr;
    cwd.resize(known ? cwd.find('\0') : 0);
    if (cwd.empty()) cwd = "/";
    out = (cwd == "/" ? "" : cwd) + "/" + out;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// "a.tar.gz" is judged by "gz"; the comparison with the base rejects ".profile" and "dir.d/file",
// whose dot starts the name or belongs to a folder.
bool Settings::TypeSelected(const std::string& name) const {
  if (selection != Selection::ByType) return true;
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot <= base) return false;
  return conf->IsExtInFilesTypes(name.substr(dot + 1));
}

bool Settings::Excluded(const std::string& absolute, bool below) const {
  for (const std::string& e : excludes) {
    // Root already ends in the slash that the last test expects after the prefix; for "/etc" that
    // test would look at the "e".
    if (e == "/") return true;
    if (absolute.compare(0, e.size(), e) != 0) continue;
    if (absolute.size() == e.size()) return true;
    // The slash keeps "/home/a" from excluding "/home/ab".
    if (below && absolute.size() > e.size() && absolute[e.size()] == '/') return true;
  }
  return false;
}

bool LoadSettings(const std::string& file, Settings* out) {
  if (!std::ifstream(file)) return false;
  auto conf = std::make_shared<ConfHolder>();
  if (!conf->ReadIniFile(file)) return false;
  Settings& s = *out;
  s.scanSubDirectories = conf->GetValueB("ScanSubDirectories");
  s.followLinks = conf->GetValueB("FollowLinks");
  s.checkArchives = conf->GetValueB("CheckArchives");
  s.checkMail = conf->GetValueB("CheckEMailFiles");
  s.heuristic = conf->GetValueB("HeuristicAnalysis");
  s.enableDeleteArchive = conf->GetValueB("EnableDeleteArchiveAction");
  s.maxArchiveLevel = conf->GetValueI("MaxArchiveLevel");
  const int kb = conf->GetValueI("MaxFileSizeToExtract");
  // Widened before multiplying: 2097152 KB times 1024 is 2147483648, too much for a 32-bit int.
  s.maxExtractBytes = kb > 0 ? static_cast<unsigned long long>(kb) * 1024 : 0;
  s.scanPriority = conf->GetValueI("ScanPriority");
  const std::string selection = conf->GetValueS("ScanFiles");
  s.selection = strcasecmp(selection.c_str(), "ByType") == 0     ? Selection::ByType
                : strcasecmp(selection.c_str(), "ByFormat") == 0 ? Selection::ByFormat
                                                                 : Selection::All;
  s.excludes.clear();
  for (const std::string& path : conf->GetValueV("ExcludePaths")) {
    // An empty entry would become the working directory and exclude it.
    if (!path.empty()) s.excludes.push_back(Absolute(path));
  }
  const auto& bases = conf->GetValueV("VirusBase");
  s.virusBases.assign(bases.begin(), bases.end());
  s.tempPath = conf->GetValueS("TempPath");
  s.recode = vtreport::RecodeCharOf(conf->GetValueS("RecodeChar"));
  const auto action = [&conf](const char* key) { return ActionOfWord(conf->GetValueS(key)); };
  s.infected = action("InfectedFiles");
  s.suspicious = action("SuspiciousFiles");
  s.incurable = action("IncurableFiles");
  s.inArchive = action("ActionInfectedArchive");
  s.inMail = action("ActionInfectedMail");
  s.inContainer = action("ActionInfectedContainer");
  s.adware = action("ActionAdware");
  s.dialers = action("ActionDialers");
  s.jokes = action("ActionJokes");
  s.riskware = action("ActionRiskware");
  s.hacktools = action("ActionHacktools");
  // Moved last, as the action lambda reads through this same pointer.
  s.conf = std::move(conf);
  return true;
}

}  // namespace vtclam

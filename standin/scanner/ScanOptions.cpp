/*
 * Turns the configuration's text values into typed settings and answers the per-object questions
 * put to them. LoadScanOptions fills a ScanOptions key by key, passing action words through
 * ParseAction and exclude paths through AbsoluteNoSlash. ForCategory and ForContainer then only
 * pick one of the stored actions, with Report as the fallback. TypeSelected goes back to the
 * stored ConfHolder for the masks, so under ByType it needs an object that was loaded.
 */
#include "scanner/ScanOptions.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>

namespace standin {

Action ParseAction(const std::string& word) {
  // Words are compared with case, so "cure" and an empty value both give Report.
  if (word == "Cure") return Action::Cure;
  if (word == "Delete") return Action::Delete;
  return Action::Report;
}

std::string AbsoluteNoSlash(const std::string& path) {
  std::string out = path;
  // An empty path yields the working directory itself: the join gives "/home/u/" and the loop
  // below drops the slash. If getcwd fails, "/" serves as the base.
  if (out.empty() || out[0] != '/') {
    char cwd[4096];
    std::string base = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    // A base of "/" is emptied before joining, so "x" becomes "/x" and not "//x".
    out = (base == "/" ? std::string() : base) + "/" + out;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

Action ScanOptions::ForCategory(Category category) const {
  switch (category) {
    case Category::Infected:
    case Category::Modification:
      return infected;
    case Category::Suspicious:
      return suspicious;
    case Category::Adware:
      return adware;
    case Category::Dialer:
      return dialers;
    case Category::Joke:
      return jokes;
    case Category::Riskware:
      return riskware;
    case Category::Hacktool:
      return hacktools;
  }
  return Action::Report;
}

Action ScanOptions::ForContainer(ContainerClass kind) const {
  switch (kind) {
    case ContainerClass::Archive:
      return inArchive;
    case ContainerClass::Mail:
      return inMail;
    case ContainerClass::Container:
      return inContainer;
    case ContainerClass::None:
      break;
  }
  return Action::Report;
}

bool ScanOptions::TypeSelected(const char* name) const {
  if (selection != FileSelection::ByType) return true;
  const char* slash = std::strrchr(name, '/');
  const char* base = slash != nullptr ? slash + 1 : name;
  const char* dot = std::strrchr(base, '.');
  // A name without a dot, or with its only dot in front such as ".profile", has no extension and
  // is not taken; "a.tar.gz" is judged by "GZ".
  if (dot == nullptr || dot == base) return false;
  // The masks are matched without regard to case; a cache per extension
  // keeps the per-file cost of a large tree low.
  static thread_local std::map<std::string, bool> cache;
  std::string ext(dot + 1);
  for (char& c : ext) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  auto it = cache.find(ext);
  if (it == cache.end()) it = cache.emplace(ext, conf->IsExtInFilesTypes(ext)).first;
  return it->second;
}

bool LoadScanOptions(const std::string& file, ScanOptions* options) {
  {
    std::ifstream probe(file);
    if (!probe) return false;
  }
  auto conf = std::make_shared<ConfHolder>();
  if (!conf->ReadIniFile(file)) return false;
  ScanOptions& o = *options;
  o.scanSubDirectories = conf->GetValueB("ScanSubDirectories");
  o.followLinks = conf->GetValueB("FollowLinks");
  o.checkArchives = conf->GetValueB("CheckArchives");
  o.checkMail = conf->GetValueB("CheckEMailFiles");
  o.heuristic = conf->GetValueB("HeuristicAnalysis");
  o.enableDeleteArchive = conf->GetValueB("EnableDeleteArchiveAction");
  o.maxArchiveLevel = conf->GetValueI("MaxArchiveLevel");
  const int maxKb = conf->GetValueI("MaxFileSizeToExtract");
  // Widening before the multiplication keeps a large setting from overflowing an int: 3000000
  // kilobytes become 3072000000 bytes. Zero and negative settings both become 0.
  o.maxExtractBytes = maxKb > 0 ? static_cast<long long>(maxKb) * 1024 : 0;
  const std::string selection = conf->GetValueS("ScanFiles");
  if (strcasecmp(selection.c_str(), "ByType") == 0) {
    o.selection = FileSelection::ByType;
  } else if (strcasecmp(selection.c_str(), "ByFormat") == 0) {
    o.selection = FileSelection::ByFormat;
  } else {
    o.selection = FileSelection::All;
  }
  o.excludes.clear();
  for (const std::string& path : conf->GetValueV("ExcludePaths")) {
    // Excludes get the same absolute form as the walk's paths, because Scanner::Excluded compares
    // the two byte by byte.
    if (!path.empty()) o.excludes.push_back(AbsoluteNoSlash(path));
  }
  o.virusBases.assign(conf->GetValueV("VirusBase").begin(), conf->GetValueV("VirusBase").end());
  o.enginePath = conf->GetValueS("EnginePath");
  o.infected = ParseAction(conf->GetValueS("InfectedFiles"));
  o.suspicious = ParseAction(conf->GetValueS("SuspiciousFiles"));
  o.incurable = ParseAction(conf->GetValueS("IncurableFiles"));
  o.inArchive = ParseAction(conf->GetValueS("ActionInfectedArchive"));
  o.inMail = ParseAction(conf->GetValueS("ActionInfectedMail"));
  o.inContainer = ParseAction(conf->GetValueS("ActionInfectedContainer"));
  o.adware = ParseAction(conf->GetValueS("ActionAdware"));
  o.dialers = ParseAction(conf->GetValueS("ActionDialers"));
  o.jokes = ParseAction(conf->GetValueS("ActionJokes"));
  o.riskware = ParseAction(conf->GetValueS("ActionRiskware"));
  o.hacktools = ParseAction(conf->GetValueS("ActionHacktools"));
  // The holder is moved last because the lines above still read through it. Both failure returns
  // come before anything in *options is changed.
  o.conf = std::move(conf);
  return true;
}

}  // namespace standin

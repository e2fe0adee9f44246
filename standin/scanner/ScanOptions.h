// The settings of one scan, taken from the configuration file that the
// program hands over with "-ini=".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/ConfHolder.h"
#include "engine/Signatures.h"

namespace standin {

enum class Action { Report = 0, Cure = 1, Delete = 2 };

enum class FileSelection { All, ByType, ByFormat };

// Which action key applies to a detection inside a container: archives of
// several files, single compressed streams and packages, mail.
enum class ContainerClass { None, Archive, Container, Mail };

struct ScanOptions {
  bool scanSubDirectories = true;
  bool followLinks = false;
  bool checkArchives = true;
  bool checkMail = true;
  bool heuristic = true;
  bool enableDeleteArchive = false;
  int maxArchiveLevel = 8;
  long long maxExtractBytes = 500000LL * 1024;  // MaxFileSizeToExtract is in kilobytes
  FileSelection selection = FileSelection::All;
  std::vector<std::string> excludes;    // absolute, without a trailing slash
  std::vector<std::string> virusBases;  // masks
  std::string enginePath;

  Action infected = Action::Report;  // InfectedFiles: infected and modification
  Action suspicious = Action::Report;
  Action incurable = Action::Report;
  Action inArchive = Action::Report;
  Action inMail = Action::Report;
  Action inContainer = Action::Report;
  Action adware = Action::Report;
  Action dialers = Action::Report;
  Action jokes = Action::Report;
  Action riskware = Action::Report;
  Action hacktools = Action::Report;

  // Kept for the FilesTypes masks (ByType).
  std::shared_ptr<ConfHolder> conf;

  Action ForCategory(Category category) const;
  Action ForContainer(ContainerClass kind) const;
  // Whether ByType lets a file of this name through (always true for the
  // other selections).
  bool TypeSelected(const char* name) const;
};

// Reads the configuration file; false when it cannot be read.
bool LoadScanOptions(const std::string& file, ScanOptions* options);

// The word of an action key: "Report", "Cure" or "Delete"; anything else
// reports only.
Action ParseAction(const std::string& word);

// An absolute form of `path` (relative to the working directory) without
// trailing slashes; "/" stays "/".
std::string AbsoluteNoSlash(const std::string& path);

}  // namespace standin

// The scan settings of one run, from the configuration file the program
// hands over with "-ini=".
#pragma once

#include <memory>
#include <string>
#include <vector>

class ConfHolder;

namespace vtclam {

// The words of the action keys; the order is their strength.
enum class Action { Report = 0, Cure = 1, Delete = 2 };

enum class Selection { All, ByType, ByFormat };

struct Settings {
  bool scanSubDirectories = true;
  bool followLinks = false;
  bool checkArchives = true;
  bool checkMail = true;
  bool heuristic = true;
  bool enableDeleteArchive = false;
  int maxArchiveLevel = 8;
  unsigned long long maxExtractBytes = 0;  // 0: no limit
  int scanPriority = 0;
  Selection selection = Selection::All;
  std::vector<std::string> excludes;  // absolute, without a trailing slash
  std::vector<std::string> virusBases;
  std::string tempPath;
  char recode = '?';

  Action infected = Action::Report;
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

  // For the FilesTypes masks.
  std::shared_ptr<ConfHolder> conf;

  // ScanFiles = ByType: whether the last extension of `name` is one of the
  // FilesTypes masks (always true for the other selections).
  bool TypeSelected(const std::string& name) const;
  // Whether `absolute` (no trailing slash) is excluded: the path itself or,
  // with `below`, anything under an excluded path.
  bool Excluded(const std::string& absolute, bool below) const;
};

// False when the file cannot be read as a configuration.
bool LoadSettings(const std::string& file, Settings* out);

Action ActionOfWord(const std::string& word);

// `path` made absolute against the working directory, without trailing
// slashes ("/" stays "/").
std::string Absolute(const std::string& path);

}  // namespace vtclam

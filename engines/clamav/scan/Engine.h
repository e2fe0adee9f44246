// One compiled libclamav engine for the run, set up from the settings,
// and the scan options that go with it.
#pragma once

#include <clamav.h>

#include <string>
#include <vector>

#include "core/Settings.h"

namespace vtclam {

// The layers libclamav scans, the file itself included: MaxArchiveLevel
// counts the container levels that are opened.
long long RecursionLimit(const Settings& settings);

class Engine {
 public:
  Engine() = default;
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // libclamav's own start; false with the reason.
  static bool Initialise(std::string* error);

  // Makes the engine and loads every database; on failure `badFile` names
  // the database that could not be loaded (empty for other failures).
  bool Load(const Settings& settings, const std::vector<std::string>& files, std::string* badFile,
            std::string* error);
  bool Compile(std::string* error);
  // libclamav's temporary files of every scan go below `dir`.
  bool SetTempDir(const std::string& dir);

  unsigned Signatures() const { return signatures_; }
  const cl_engine* Get() const { return engine_; }

  static cl_scan_options ScanOptionsFor(const Settings& settings);

 private:
  cl_engine* engine_ = nullptr;
  unsigned signatures_ = 0;
};

}  // namespace vtclam

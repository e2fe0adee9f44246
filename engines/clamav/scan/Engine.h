// One compiled libclamav engine for the run, set up from the settings,
// and the scan options that go with it.
#pragma once

#include <clamav.h>

#include <string>
#include <vector>

#include "core/HashBase.h"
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

  // Makes the engine, loads every database and compiles what libclamav
  // matches; the plain hash databases load meanwhile into the run's own
  // table. On failure `badFile` names the database that could not be
  // loaded (empty when the compile failed).
  bool Load(const Settings& settings, const std::vector<std::string>& files, std::string* badFile,
            std::string* error);
  // libclamav's temporary files of every scan go below `dir`.
  bool SetTempDir(const std::string& dir);

  std::size_t Signatures() const { return signatures_ + hashes_.Signatures(); }
  const cl_engine* Get() const { return engine_; }
  cl_engine* Get() { return engine_; }
  const HashBase& Hashes() const { return hashes_; }

  static cl_scan_options ScanOptionsFor(const Settings& settings);

 private:
  bool LoadClamFiles(const std::vector<std::string>& files, unsigned options, std::string* badFile,
                     std::string* error);

  cl_engine* engine_ = nullptr;
  unsigned signatures_ = 0;
  HashBase hashes_{cl_retflevel(), true};
};

}  // namespace vtclam

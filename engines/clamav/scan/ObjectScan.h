// Scans one top-level object with the engine and acts on what it finds;
// its report lines come out as one block.
#pragma once

#include <clamav.h>

#include <string>
#include <vector>

#include "core/HashBase.h"
#include "core/LayerTree.h"
#include "core/Settings.h"

namespace vtclam {

struct Counts {
  long objects = 0;   // layers looked at, members included
  long detected = 0;  // top-level objects with a finding
  long deleted = 0;
  long errors = 0;
};

class ObjectScanner {
 public:
  ObjectScanner(const cl_engine* engine, const HashBase& hashes, const Settings& settings,
                bool cureRun);

  // Installs the callbacks on an engine; done once, before the workers
  // start (the callbacks reach the scanner through the scan's context).
  static void InstallCallbacks(cl_engine* engine);

  // `absolute`: the object; `reported`: its path in the report; `follow`:
  // a link may lead to it. Appends the object's lines to `block`.
  void Scan(const std::string& absolute, const std::string& reported, bool follow,
            std::string& block, Counts& counts);

 private:
  static cl_error_t OnInspect(int fd, const char* type, const char** ancestors, size_t parentSize,
                              const char* name, size_t size, const char* buffer, uint32_t level,
                              uint32_t attributes, void* context);
  static void OnFound(int fd, const char* name, void* context);
  static cl_error_t OnPost(int fd, int result, const char* name, void* context);

  bool FormatTaken(const char* type, const char* buffer, size_t size) const;
  void MatchHashes(int fd, const char* buffer, size_t size, uint32_t level);
  void Conclude(const std::string& absolute, const std::string& reported, std::string& block,
                Counts& counts);
  void Outcome(const std::string& reported, const char* phrase, std::string& block);
  void Delete(const std::string& absolute, const std::string& reported, std::string& block,
              Counts& counts);

  const cl_engine* engine_;
  const HashBase& hashes_;
  const Settings& settings_;
  bool cureRun_;
  cl_scan_options options_;
  LayerTree tree_;
  bool filtered_ = false;
  // By level: the open layer (or one it is in) is let through by a pass list.
  std::vector<bool> passed_;
  std::vector<const char*> hashHits_;
};

}  // namespace vtclam

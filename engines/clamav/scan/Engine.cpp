#include "scan/Engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace vtclam {

namespace {

// No file of ours is too big to look at: what a member may be is the
// configuration's MaxFileSizeToExtract, which the scan applies itself.
constexpr long long kNoSizeLimit = 4000LL * 1024 * 1024;

// Keeps libclamav's own chatter (warnings about signatures, debug text)
// off our standard error, where the window's terminal would show it;
// errors stay.
void Quiet(enum cl_msg severity, const char* full, const char*, void*) {
  if (severity == CL_MSG_ERROR) std::fputs(full, stderr);
}

int SkipSuspicious(const char*, const char* name, unsigned int, void*) {
  return name && std::strncmp(name, "Heuristics.", 11) == 0 ? 1 : 0;
}

}  // namespace

long long RecursionLimit(const Settings& settings) {
  return std::clamp(settings.maxArchiveLevel, 0, 63) + 1;
}

Engine::~Engine() {
  if (engine_) cl_engine_free(engine_);
}

bool Engine::Initialise(std::string* error) {
  cl_set_clcb_msg(Quiet);
  const cl_error_t rc = cl_init(CL_INIT_DEFAULT);
  if (rc != CL_SUCCESS) {
    *error = cl_strerror(rc);
    return false;
  }
  return true;
}

bool Engine::LoadClamFiles(const std::vector<std::string>& files, unsigned options,
                           std::string* badFile, std::string* error) {
  for (const std::string& file : files) {
    unsigned count = 0;
    const cl_error_t rc = cl_load(file.c_str(), engine_, &count, options);
    if (rc != CL_SUCCESS) {
      *badFile = file;
      *error = cl_strerror(rc);
      return false;
    }
    signatures_ += count;
  }
  const cl_error_t rc = cl_engine_compile(engine_);
  if (rc != CL_SUCCESS) {
    *error = cl_strerror(rc);
    return false;
  }
  return true;
}

bool Engine::Load(const Settings& settings, const std::vector<std::string>& files,
                  std::string* badFile, std::string* error) {
  engine_ = cl_engine_new();
  if (!engine_) {
    *error = "cannot make a libclamav engine";
    return false;
  }
  cl_engine_set_num(engine_, CL_ENGINE_MAX_FILESIZE, kNoSizeLimit);
  cl_engine_set_num(engine_, CL_ENGINE_MAX_SCANSIZE, kNoSizeLimit);
  cl_engine_set_num(engine_, CL_ENGINE_MAX_RECURSION, RecursionLimit(settings));
  // A layer passed over (a member ScanFiles does not take) counts as clean
  // to libclamav, and its clean cache would then pass every copy of the
  // same bytes, under any name, in the rest of the run.
  cl_engine_set_num(engine_, CL_ENGINE_DISABLE_CACHE, 1);
  // Potentially unwanted programs are findings of their own categories
  // with their own action keys; all categories load (a filter of several
  // categories does not work in libclamav 1.4).
  const unsigned options = CL_DB_STDOPT | CL_DB_PUA;
  // Without HeuristicAnalysis, the signatures that only suspect are not
  // searched for either, as libclamav's own heuristics are not.
  if (!settings.heuristic) cl_engine_set_clcb_sigload(engine_, SkipSuspicious, nullptr);
  hashes_ = HashBase(cl_retflevel(), settings.heuristic);

  // The hash signatures are ours alone; the pass and ignore lists also
  // apply to what libclamav finds.
  std::vector<std::string> clamFiles;
  std::vector<std::string> hashFiles;
  for (const std::string& file : files) {
    const HashFile kind = HashFileKind(file);
    if (kind != HashFile::None) hashFiles.push_back(file);
    if (kind != HashFile::Signatures) clamFiles.push_back(file);
  }
  std::string hashBad, hashError;
  bool hashed = true;
  std::thread hashing([&] { hashed = hashes_.Load(hashFiles, &hashBad, &hashError); });
  const bool loaded = LoadClamFiles(clamFiles, options, badFile, error);
  hashing.join();
  if (!loaded) return false;
  if (!hashed) {
    *badFile = hashBad;
    *error = hashError;
    return false;
  }
  return true;
}

bool Engine::SetTempDir(const std::string& dir) {
  return cl_engine_set_str(engine_, CL_ENGINE_TMPDIR, dir.c_str()) == CL_SUCCESS;
}

cl_scan_options Engine::ScanOptionsFor(const Settings& s) {
  cl_scan_options o{};
  // Every finding of an object is told (a second infected member of an
  // archive too), not only the first; clean files cost the same.
  o.general = CL_SCAN_GENERAL_ALLMATCHES | (s.heuristic ? CL_SCAN_GENERAL_HEURISTICS : 0);
  o.parse = ~0u;
  if (!s.checkArchives) o.parse &= ~static_cast<unsigned>(CL_SCAN_PARSE_ARCHIVE);
  if (!s.checkMail) o.parse &= ~static_cast<unsigned>(CL_SCAN_PARSE_MAIL);
  // What could not be looked at is told, not passed over as clean.
  o.heuristic = CL_SCAN_HEURISTIC_ENCRYPTED_ARCHIVE | CL_SCAN_HEURISTIC_EXCEEDS_MAX;
  return o;
}

}  // namespace vtclam

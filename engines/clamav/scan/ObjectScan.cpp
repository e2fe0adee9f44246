/*
 * Runs libclamav over one opened object and turns the result into report lines, counts and
 * possibly a deletion. Scan resets the layer tree and passes the scanner as context; during the
 * call the callbacks filter layers, match hash signatures and feed findings to the tree.
 * Afterwards the tree is rendered and Conclude picks the action. This state belongs to the object
 * in hand, so a scanner can run only one scan at a time.
 */
#include "scan/ObjectScan.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "names/ReportNames.h"
#include "scan/Engine.h"

namespace vtclam {
namespace {

const Meaning kTooBig = {Kind::TooBig, "not enough memory to extract!"};

// What ScanFiles = ByFormat leaves out: plain text, data and pictures
// (scripts are text that starts with "#!").
constexpr const char* kPlainTypes[] = {
    "CL_TYPE_TEXT_ASCII",  "CL_TYPE_TEXT_UTF8", "CL_TYPE_TEXT_UTF16LE", "CL_TYPE_TEXT_UTF16BE",
    "CL_TYPE_BINARY_DATA", "CL_TYPE_GRAPHICS",  "CL_TYPE_GIF",          "CL_TYPE_PNG",
    "CL_TYPE_JPEG",        "CL_TYPE_TIFF",      "CL_TYPE_ANY",
};

// The verdict phrase of a scan that failed, and what follows it.
std::pair<const char*, const char*> ErrorVerdict(cl_error_t rc) {
  switch (rc) {
    case CL_EMEM:
      return {"no memory", ""};
    case CL_EREAD:
    case CL_ESEEK:
    case CL_EMAP:
      return {"read error!", ""};
    default:
      return {"cannot open file with error: ", cl_strerror(rc)};
  }
}

}  // namespace

// Engine, hash table and settings are kept by pointer or reference, so they must outlive the
// scanner.
ObjectScanner::ObjectScanner(const cl_engine* engine, const HashBase& hashes,
                             const Settings& settings, bool cureRun)
    : engine_(engine),
      hashes_(hashes),
      settings_(settings),
      cureRun_(cureRun),
      options_(Engine::ScanOptionsFor(settings)) {}

void ObjectScanner::InstallCallbacks(cl_engine* engine) {
  cl_engine_set_clcb_file_inspection(engine, OnInspect);
  cl_engine_set_clcb_virus_found(engine, OnFound);
  cl_engine_set_clcb_post_scan(engine, OnPost);
}

// A missing type counts as taken, as does one outside the plain list. A plain type passes only if
// "#!" can be seen, so without a buffer it is left out.
bool ObjectScanner::FormatTaken(const char* type, const char* buffer, size_t size) const {
  if (settings_.selection != Selection::ByFormat || !type) return true;
  for (const char* plain : kPlainTypes) {
    if (std::strcmp(type, plain) == 0)
      return buffer && size >= 2 && buffer[0] == '#' && buffer[1] == '!';
  }
  return true;
}

cl_error_t ObjectScanner::OnInspect(int fd, const char* type, const char**, size_t,
                                    const char* name, size_t size, const char* buffer,
                                    uint32_t level, uint32_t attributes, void* context) {
  auto* self = static_cast<ObjectScanner*>(context);
  // Normalized layers are libclamav's own rewritten copies of content, not members, so below the
  // top level neither the size limit nor the name and format filters apply to them.
  const bool normalized = (attributes & LAYER_ATTRIBUTES_NORMALIZED) != 0;
  bool skip = false;
  const Meaning* why = nullptr;
  if (level == 0) {
    if (!self->FormatTaken(type, buffer, size)) {
      self->filtered_ = true;
      return CL_BREAK;
    }
  } else if (!normalized) {
    const std::string member(LayerTree::MemberName(name ? name : ""));
    // Tested first, so an oversized member gets its verdict even if ScanFiles would leave it out.
    // With a limit of 1 KB, 1024 bytes are scanned and 1025 are not.
    if (self->settings_.maxExtractBytes > 0 && size > self->settings_.maxExtractBytes) {
      skip = true;
      why = &kTooBig;
    } else if ((!member.empty() && !self->settings_.TypeSelected(member)) ||
               !self->FormatTaken(type, buffer, size)) {
      skip = true;
    }
  }
  // Skipped layers are recorded too, with the reason if there is one. The tree hears of a layer
  // before MatchHashes reports findings under its descriptor.
  self->tree_.Inspect(fd, type, name, level, normalized, skip, why);
  if (skip) return CL_BREAK;
  self->MatchHashes(fd, buffer, size, level);
  return CL_CLEAN;
}

// A pass is inherited from the level above: once the layer at level 1 is passed, one inside it at
// level 2 skips hashing and is marked as passed in turn.
void ObjectScanner::MatchHashes(int fd, const char* buffer, size_t size, uint32_t level) {
  // libclamav hands over the whole layer; it hashes the layers whose size
  // a signature has, and so does this.
  bool passed = level > 0 && level <= passed_.size() && passed_[level - 1];
  if (!passed && (buffer || size == 0) && hashes_.Wants(size)) {
    hashHits_.clear();
    hashes_.Match(buffer ? buffer : "", size, &passed, &hashHits_);
    for (const char* name : hashHits_) tree_.Found(fd, name);
  }
  // Cuts off deeper levels left by an earlier sibling; any levels added in between start as not
  // passed.
  passed_.resize(level + 1);
  passed_[level] = passed;
}

void ObjectScanner::OnFound(int fd, const char* name, void* context) {
  static_cast<ObjectScanner*>(context)->tree_.Found(fd, name);
}

cl_error_t ObjectScanner::OnPost(int fd, int result, const char* name, void* context) {
  static_cast<ObjectScanner*>(context)->tree_.Post(fd, result == CL_VIRUS, name);
  return CL_CLEAN;
}

void ObjectScanner::Scan(const std::string& absolute, const std::string& reported, bool follow,
                         std::string& block, Counts& counts) {
  // Levels count from 0 and the limit includes the file itself: MaxArchiveLevel 8 gives a limit of
  // 9 and a deepest level of 8.
  tree_.Begin(reported, settings_.recode,
              static_cast<std::uint32_t>(RecursionLimit(settings_) - 1));
  filtered_ = false;
  passed_.clear();
  // Non-blocking, so that opening a named pipe without a writer does not hang; without `follow`, a
  // link as the last component makes the open fail.
  const int fd = open(absolute.c_str(),
                      O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    const int err = errno;
    ++counts.errors;
    vtreport::AppendVerdictLine(block, 0, reported, settings_.recode,
                                "cannot open file with error: ", std::strerror(err));
    return;
  }
  const char* virus = nullptr;
  unsigned long scanned = 0;
  cl_scan_options options = options_;
  const cl_error_t rc =
      cl_scandesc_callback(fd, absolute.c_str(), &virus, &scanned, engine_, &options, this);
  close(fd);
  // Left out by ScanFiles at the top level: no line and no count.
  if (filtered_) return;
  const bool failed = rc != CL_CLEAN && rc != CL_VIRUS;
  const auto error = ErrorVerdict(rc);
  tree_.End(failed ? error.first : nullptr, error.second, rc == CL_VIRUS ? virus : nullptr);
  tree_.Render(block);
  counts.objects += tree_.Objects();
  if (failed) ++counts.errors;
  // Reached after a failed scan too, since findings made before the failure still call for their
  // action.
  Conclude(absolute, reported, block, counts);
}

void ObjectScanner::Outcome(const std::string& reported, const char* phrase, std::string& block) {
  vtreport::AppendVerdictLine(block, 0, reported, settings_.recode, phrase);
}

void ObjectScanner::Delete(const std::string& absolute, const std::string& reported,
                           std::string& block, Counts& counts) {
  // A link is not what was found: the file it leads to is.
  char resolved[PATH_MAX];
  const std::string real = realpath(absolute.c_str(), resolved) ? resolved : absolute;
  if (unlink(real.c_str()) == 0) {
    ++counts.deleted;
    Outcome(reported, "deleted!", block);
  } else {
    ++counts.errors;
    Outcome(reported, "write error!", block);
  }
}

// Counts the object once, however many findings it has. Findings in members alone take the action
// for the container's class; findings of the object's own take the strongest action among their
// kinds.
void ObjectScanner::Conclude(const std::string& absolute, const std::string& reported,
                             std::string& block, Counts& counts) {
  if (!tree_.AnyFinding()) return;
  ++counts.detected;
  const std::vector<Kind> own = tree_.OwnFindings();
  if (own.empty()) {
    // A member cannot be taken out of its container: the container is
    // incurable as a whole, and deleting it for one member must be allowed
    // on its own. In a cure run the program marks the container incurable
    // from its archive line already.
    Action action = Action::Report;
    switch (tree_.Class()) {
      case ContainerClass::Archive:
        action = settings_.inArchive;
        break;
      case ContainerClass::Mail:
        action = settings_.inMail;
        break;
      default:
        action = settings_.inContainer;
        break;
    }
    // The configured action gives way, so in a cure run only IncurableFiles and the permission to
    // delete containers decide.
    if (cureRun_) action = Action::Cure;
    if (action == Action::Report) return;
    if (action == Action::Cure) {
      if (!cureRun_) Outcome(reported, "incurable", block);
      if (settings_.incurable != Action::Delete) return;
    }
    if (settings_.enableDeleteArchive) Delete(absolute, reported, block, counts);
    return;
  }
  Action action = Action::Report;
  // The enum's order makes max pick the strongest: Report for one kind and Delete for another give
  // Delete.
  for (Kind kind : own) action = std::max(action, ActionFor(settings_, kind));
  if (cureRun_) action = Action::Cure;
  if (action == Action::Report) return;
  if (action == Action::Cure) {
    // libclamav finds, it does not disinfect.
    Outcome(reported, "incurable", block);
    if (settings_.incurable != Action::Delete) return;
  }
  // A container is deleted whole only where that is allowed, whatever it
  // holds.
  if (tree_.Class() != ContainerClass::None && !settings_.enableDeleteArchive) return;
  Delete(absolute, reported, block, counts);
}

}  // namespace vtclam

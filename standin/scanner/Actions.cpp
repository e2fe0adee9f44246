// What the scanner does about a top-level object it found something in:
// the action keys of the configuration, or curing in a cure run.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/Phrases.h"
#include "scanner/Cure.h"
#include "scanner/Scanner.h"

namespace standin {

std::string Scanner::RealPathOfCurrent() const {
  // Act on the object itself, not on a link that led to it.
  char resolved[PATH_MAX];
  if (realpath(abs_.c_str(), resolved) != nullptr) return resolved;
  return abs_;
}

void Scanner::DeleteObject(const std::string& real) {
  if (unlink(real.c_str()) == 0) {
    ++stats_.deleted;
    report_.Verdict(0, ReportPath(), kDeleted);
  } else {
    ++stats_.errors;
    report_.Verdict(0, ReportPath(), kWriteError);
  }
}

void Scanner::Conclude(const ObjectResult& result) {
  if (result.aborted || result.filtered) return;
  if (result.container != ContainerClass::None) {
    if (result.memberDetections == 0) return;
    ++stats_.detected;
    // A member cannot be taken out of its container, so a container with
    // a detection is incurable as a whole. In a cure run the program marks
    // such a container incurable from its archive line already.
    Action action = cureRun_ ? Action::Cure : options_.ForContainer(result.container);
    if (action == Action::Report) return;
    if (action == Action::Cure) {
      if (!cureRun_) report_.Verdict(0, ReportPath(), kIncurable);
      if (options_.incurable != Action::Delete) return;
    }
    // Deleting a whole archive for one member must be allowed explicitly.
    if (options_.enableDeleteArchive) DeleteObject(RealPathOfCurrent());
    return;
  }
  if (result.found.empty()) return;
  ++stats_.detected;
  Action action = Action::Report;
  bool curable = true;
  std::vector<const Signature*> found;
  for (std::size_t index : result.found) {
    const Signature& sig = signatures_[index];
    action = std::max(action, options_.ForCategory(sig.category));
    curable = curable && sig.curable;
    found.push_back(&sig);
  }
  // The cure run is the user's request to cure what the last scan found.
  if (cureRun_) action = Action::Cure;
  if (action == Action::Report) return;
  const std::string real = RealPathOfCurrent();
  if (action == Action::Delete) {
    DeleteObject(real);
    return;
  }
  if (curable) {
    std::string error;
    if (CureFile(real, found, &error)) {
      ++stats_.cured;
      report_.Verdict(0, ReportPath(), kCured);
    } else {
      ++stats_.errors;
      report_.Verdict(0, ReportPath(), kWriteError);
    }
    return;
  }
  report_.Verdict(0, ReportPath(), kIncurable);
  if (options_.incurable == Action::Delete) DeleteObject(real);
}

}  // namespace standin

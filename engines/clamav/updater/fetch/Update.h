// One run of the updater, from the user's settings to the result lines.
//
// The user's own database folder (GUI_MyBasePath, ~/.vantor/local-bases)
// is brought up to date with Debian's freshclam, as the user, from the
// installation's update sources; unless the system keeps its databases
// current itself (plan/Keeper.h), in which case nothing is fetched. The
// official databases are fetched by one freshclam run in the folder; each
// custom URL by a run of its own into a staging folder inside it, from
// where a database that freshclam fetched and tested is renamed into the
// folder, so that one source that fails leaves the others and every old
// database as they were. What came of it is written in the log as the
// result lines of updater/ResultLines.h.
#pragma once

#include <string>

namespace vtupdate {

struct UpdateOptions {
  std::string sources;        // the update sources file
  std::string freshclam;      // the freshclam program
  std::string freshclamConf;  // the system's freshclam configuration
  std::string procRoot = "/proc";
};

inline constexpr char kStageName[] = ".vantor-update-stage";
inline constexpr char kLockName[] = ".vantor-update.lock";

inline constexpr int kSucceeded = 0;
inline constexpr int kFailed = 1;
inline constexpr int kStopped = 143;

// Runs the update; returns the exit status (kSucceeded, kFailed, kStopped).
int RunUpdate(const UpdateOptions& options);

}  // namespace vtupdate

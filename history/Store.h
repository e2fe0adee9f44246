// The history: one file per run in a private folder of the per-user tree.
//
// A run's file is named after its start time in UTC and a sequence number,
// "20240503T122205.123456Z-0000.run", so that the names sort as the runs
// started; the number tells apart runs that started in the same
// microsecond. A record is written to a hidden temporary file in the
// folder, flushed to disk and only then given its name, without replacing
// a file of that name: a crash mid-write leaves at most a temporary file
// that is never read as a run and that a later prune removes, and never
// touches another run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "history/RunRecord.h"

namespace history {

// How many runs are kept when the user has not said.
constexpr std::size_t kDefaultRunLimit = 100;

// The history folder in the per-user base directory `base` (the setting
// GUI_GUIBaseDir, which ends in a slash).
std::string HistoryFolderIn(const std::string& base);

// One file of the history.
struct StoredRun {
  std::string id;                // the file's name in the folder
  std::optional<RunRecord> run;  // nullopt when the file is not a readable run
  std::string error;             // why, when it is not
};

class Store {
 public:
  explicit Store(std::string folder);

  const std::string& folder() const { return folder_; }

  // Records `run` in a new file (making the folder, private to the user,
  // when it is missing), then keeps the newest `keep` runs (Prune). The new
  // run's id; "" with a message in `*error` when it cannot be written, and
  // then nothing in the folder has changed.
  std::string Add(const RunRecord& run, std::size_t keep = kDefaultRunLimit,
                  std::string* error = nullptr);

  // Every run file, the run that started last first. Unreadable files are
  // listed with their error, so that they can be shown and removed. Without
  // `withFindings` the runs come without their findings.
  std::vector<StoredRun> List(bool withFindings = false) const;

  // The run with this id; nullopt with a message in `*error` when there is
  // none or it cannot be read.
  std::optional<RunRecord> Read(const std::string& id, std::string* error = nullptr) const;

  // Removes the run with this id; false with a message in `*error` when it
  // cannot. Only ever removes a run file of the folder.
  bool Remove(const std::string& id, std::string* error = nullptr);

  // Removes every run file but the `keep` newest (at least one run is kept
  // whatever `keep` says) and temporary files that a crashed write left an
  // hour or more ago. Returns how many run files went.
  std::size_t Prune(std::size_t keep);

  // Whether `name` has the form of a run file's name.
  static bool IsRunId(const std::string& name);

 private:
  std::vector<std::string> RunIds() const;  // newest first

  std::string folder_;
};

}  // namespace history

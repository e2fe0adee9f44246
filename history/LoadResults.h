// A run of the history back in the results: its top-level findings whose
// files are still there, each with the rows under it, to tick and cure or
// delete as if they had just been found.
#pragma once

#include "history/RunRecord.h"

namespace history {

struct LoadCount {
  unsigned loaded = 0;  // top-level findings that got rows (or updated theirs)
  unsigned gone = 0;    // top-level findings whose files are no longer there
};

// Adds the findings of `run` to the results. Refused (false) while a scan
// or cure run goes on, whose report adds rows of its own.
bool LoadIntoResults(const RunRecord& run, LoadCount* count);

}  // namespace history

// How a run is named to its user: its kind, who started it, how it ended,
// when and for how long, in the user's language. The History window, the
// text report and the scan command say it the same way.
#pragma once

#include <string>

#include "history/RunRecord.h"

namespace history {

// "Scan run", "Cure run".
const char* KindText(RunKind kind);
// "the main window", "the scan command", "the schedule".
const char* OriginText(RunOrigin origin);
// "finished", "stopped", "could not start".
const char* EndingText(RunEnding ending);

// "2024-05-03 14:22:05 +02:00": the local time of the run, to the second,
// with the offset it had then.
std::string ShownTime(const Timestamp& t);
// "0:03:05" from `start` to `end`; 0:00:00 when the clock went back.
std::string DurationText(const Timestamp& start, const Timestamp& end);

}  // namespace history

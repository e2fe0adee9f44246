// A schedule of scans: off, or daily or weekly at a local time, over the
// saved targets or folders of its own; and when it runs next and ran last.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/RunRecord.h"
#include "history/Store.h"

namespace schedule {

enum class Frequency { Off, Daily, Weekly };

struct Schedule {
  Frequency frequency = Frequency::Off;
  int weekday = 1;  // for Weekly: 1 is Monday ... 7 is Sunday
  int hour = 3;     // local time, 0 to 23
  int minute = 0;   // 0 to 59
  // What a run scans; empty: the target list saved in the settings.
  std::vector<std::string> targets;
  bool notify = true;  // a run with detections says so on the desktop
};

// Why `s` cannot be installed (a time out of range, a target that is not
// an absolute name), in the user's language; "" when it can. Off always can.
std::string Problem(const Schedule& s);

// The command line of a scheduled run: `program` (vantor-scan, absolute),
// "--scheduled" (the run is recorded as the schedule's), "--quiet" (no
// output for a mail or a journal to keep), "--notify" when the schedule
// notifies, then "--" and the schedule's targets, if it has any.
std::vector<std::string> ScanCommand(const Schedule& s, const std::string& program);

// The next start of the schedule after `now` (strictly), as systemd's
// calendar reckons it in the time zone `zone` (an identifier such as
// "Europe/Berlin"; "" is the local zone): the next local time of day after
// the local time of `now`. A time that a change to daylight saving time
// skips is not kept that day; of a time that the clocks repeat, the one
// with the offset that `now` has is taken. nullopt when the schedule is
// off or the zone is unknown. (Cron, where it stands in for systemd, runs
// a skipped time right after the change.)
std::optional<history::Timestamp> NextRun(const Schedule& s, const history::Timestamp& now,
                                          const std::string& zone = "");

// The run that the schedule started last, from the history's list (newest
// first); null when none is there.
const history::StoredRun* LastScheduledRun(const std::vector<history::StoredRun>& newestFirst);

}  // namespace schedule

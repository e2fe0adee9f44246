/*
 * Words a run's kind, origin, ending and times for display, with gettext translating the words and
 * FormatTimestamp supplying the digits of the time.
 */
#include "history/RunTexts.h"

#include <glib/gi18n-lib.h>

#include <cstdio>

namespace history {

const char* KindText(RunKind kind) {
  return kind == RunKind::Cure ? _("Cure run") : _("Scan run");
}

const char* OriginText(RunOrigin origin) {
  switch (origin) {
    case RunOrigin::Command:
      return _("the scan command");
    case RunOrigin::Scheduled:
      return _("the schedule");
    case RunOrigin::Window:
      break;
  }
  return _("the main window");
}

const char* EndingText(RunEnding ending) {
  switch (ending) {
    case RunEnding::Stopped:
      return _("stopped");
    case RunEnding::FailedToStart:
      return _("could not start");
    case RunEnding::Finished:
      break;
  }
  return _("finished");
}

std::string ShownTime(const Timestamp& t) {
  const std::string iso = FormatTimestamp(t);
  // Takes positions 0 to 9 for the date, 11 to 18 for the time without its fraction, and the last
  // six characters for the offset.
  return iso.substr(0, 10) + " " + iso.substr(11, 8) + " " + iso.substr(iso.size() - 6);
}

std::string DurationText(const Timestamp& start, const Timestamp& end) {
  // The offsets play no part, as both times are UTC. 185 seconds give 0:03:05; hours do not wrap
  // at 24.
  std::int64_t s = (end.usec - start.usec) / 1000000;
  if (s < 0) s = 0;  // the clock was set back during the run
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", static_cast<long long>(s / 3600),
                static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  return buf;
}

}  // namespace history

#include "cli/Schedule.h"

#include <glib.h>
#include <glib/gi18n-lib.h>

#include <memory>

namespace schedule {

namespace {

struct ZoneDeleter {
  void operator()(GTimeZone* z) const { g_time_zone_unref(z); }
};
using Zone = std::unique_ptr<GTimeZone, ZoneDeleter>;

// The zone's offset from UTC at the instant `unixSeconds`.
std::int32_t OffsetAt(GTimeZone* zone, std::int64_t unixSeconds) {
  const gint interval = g_time_zone_find_interval(zone, G_TIME_TYPE_UNIVERSAL, unixSeconds);
  return interval < 0 ? 0 : g_time_zone_get_offset(zone, interval);
}

}  // namespace

std::string Problem(const Schedule& s) {
  if (s.frequency == Frequency::Off) return std::string();
  if (s.hour < 0 || s.hour > 23 || s.minute < 0 || s.minute > 59)
    return _("The time of the scheduled scan is not a time of day.");
  if (s.frequency == Frequency::Weekly && (s.weekday < 1 || s.weekday > 7))
    return _("The day of the scheduled scan is not a day of the week.");
  for (const std::string& t : s.targets) {
    if (t.empty() || t[0] != '/' || t.find('\0') != std::string::npos) {
      gchar* display = g_filename_display_name(t.c_str());
      gchar* text = g_strdup_printf(
          _("The scheduled scan needs full names of folders, not \"%s\"."), display);
      std::string message(text);
      g_free(text);
      g_free(display);
      return message;
    }
  }
  return std::string();
}

std::vector<std::string> ScanCommand(const Schedule& s, const std::string& program) {
  std::vector<std::string> argv = {program, "--scheduled", "--quiet"};
  if (s.notify) argv.push_back("--notify");
  if (!s.targets.empty()) {
    argv.push_back("--");
    argv.insert(argv.end(), s.targets.begin(), s.targets.end());
  }
  return argv;
}

std::optional<history::Timestamp> NextRun(const Schedule& s, const history::Timestamp& now,
                                          const std::string& zone) {
  if (s.frequency == Frequency::Off) return std::nullopt;
  Zone tz(zone.empty() ? g_time_zone_new_local() : g_time_zone_new_identifier(zone.c_str()));
  if (!tz) return std::nullopt;
  // As systemd does, the time of day is looked for on the local calendar
  // after the local time of `now`, and a local time is made an instant
  // with the offset that `now` has where that offset is the zone's then;
  // else with the one offset the zone has at that local time, if any.
  const std::int64_t nowSeconds = now.Seconds();
  const std::int32_t nowOffset = OffsetAt(tz.get(), nowSeconds);
  const std::int64_t localNowUsec = now.usec + std::int64_t{nowOffset} * 1000000;
  const std::int64_t localNow = nowSeconds + nowOffset;
  const std::int64_t today = localNow >= 0 ? localNow / 86400 : (localNow - 86399) / 86400;
  for (std::int64_t day = today; day <= today + 15; ++day) {
    // 1970-01-01 was a Thursday (4).
    const int weekday = static_cast<int>(((day % 7) + 7 + 3) % 7) + 1;
    if (s.frequency == Frequency::Weekly && weekday != s.weekday) continue;
    const std::int64_t wall = day * 86400 + s.hour * 3600 + s.minute * 60;
    if (wall * 1000000 <= localNowUsec) continue;
    std::optional<std::int64_t> at;
    for (std::int64_t probe : {std::int64_t{nowSeconds}, wall - 43200, wall, wall + 43200}) {
      const std::int32_t offset = OffsetAt(tz.get(), probe);
      const std::int64_t t = wall - offset;
      if (OffsetAt(tz.get(), t) != offset) continue;  // not that local time there
      at = t;
      break;
    }
    if (at) {
      history::Timestamp next;
      next.usec = *at * 1000000;
      next.offset = OffsetAt(tz.get(), *at);
      return next;
    }
  }
  return std::nullopt;
}

const history::StoredRun* LastScheduledRun(const std::vector<history::StoredRun>& newestFirst) {
  for (const history::StoredRun& r : newestFirst)
    if (r.run && r.run->origin == history::RunOrigin::Scheduled) return &r;
  return nullptr;
}

}  // namespace schedule

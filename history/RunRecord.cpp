/*
 * Converts instants to and from ISO 8601 text and the run enumerations to and from words, and
 * compares and copies run records. Formatting shifts the UTC microseconds by the stored offset and
 * splits them into days and seconds of the day; parsing goes the other way and subtracts the
 * offset. Formatting rests on FloorDiv, so that instants before 1970 split into a lower day and a
 * non-negative rest. Reading a word searches through the functions that write it, so each spelling
 * stands in one place.
 */
#include "history/RunRecord.h"

#include <glib.h>

#include <cstdio>
#include <cstring>

namespace history {

namespace {

constexpr std::int64_t kUsecPerSec = 1000000;
constexpr std::int64_t kSecPerDay = 86400;

// Rounds toward minus infinity where / truncates: FloorDiv(-1, 86400) is -1, not 0. For a positive
// `b` the rest a - q * b is then never negative.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back (H. Hinnant's civil-date algorithms), so that any instant formats
// without the range limits of the C library's broken-down time.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last.
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, from 0. For 2024-05-03 it is (153 * 2 + 2) / 5 + 3 - 1 = 63; doe
  // is then 8829 and the result 19846.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365: doe 8829 gives (8829 - 6) / 365 = 24, then doy
  // 63 and mp 2, which is 3 May.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // `m` must be 1 to 12, as it indexes the table; ParseTimestamp checks the month before it calls
  // this.
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads `n` decimal digits at `p`.
bool Digits(const char* p, int n, int* out) {
  // `out` is written only when all `n` characters are digits; the caller makes sure that they
  // exist.
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

Timestamp Timestamp::Now() {
  GDateTime* now = g_date_time_new_now_local();
  Timestamp t;
  // GLib gives the whole seconds and the microsecond within the second separately, and the offset
  // as a span in microseconds.
  t.usec = g_date_time_to_unix(now) * kUsecPerSec + g_date_time_get_microsecond(now);
  t.offset = static_cast<std::int32_t>(g_date_time_get_utc_offset(now) / G_TIME_SPAN_SECOND);
  g_date_time_unref(now);
  return t;
}

std::optional<Timestamp> Timestamp::At(std::int64_t unixSeconds, const std::string& zone) {
  GTimeZone* tz = zone.empty() ? g_time_zone_new_local() : g_time_zone_new_identifier(zone.c_str());
  if (!tz) return std::nullopt;
  // The interval holding this instant decides the offset, so summer and winter instants of one
  // zone can differ.
  const gint interval = g_time_zone_find_interval(tz, G_TIME_TYPE_UNIVERSAL, unixSeconds);
  Timestamp t;
  t.usec = unixSeconds * kUsecPerSec;
  t.offset = interval >= 0 ? g_time_zone_get_offset(tz, interval) : 0;
  g_time_zone_unref(tz);
  return t;
}

std::int64_t Timestamp::Seconds() const {
  return FloorDiv(usec, kUsecPerSec);
}

std::string FormatTimestamp(const Timestamp& t) {
  // Example: usec -1 with offset 0 gives second -1, micro 999999, day -1 and secs 86399, hence
  // 1969-12-31T23:59:59.999999+00:00.
  const std::int64_t local = t.Seconds() + t.offset;
  const std::int64_t micro = t.usec - t.Seconds() * kUsecPerSec;
  const std::int64_t days = FloorDiv(local, kSecPerDay);
  const std::int64_t secs = local - days * kSecPerDay;
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  // The sign is printed on its own, so the digits come from the absolute value: -5400 is written
  // -01:30.
  const std::int32_t off = t.offset < 0 ? -t.offset : t.offset;
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%06lld%c%02d:%02d",
                static_cast<long long>(y), m, d, static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60),
                static_cast<long long>(micro), t.offset < 0 ? '-' : '+', off / 3600, off / 60 % 60);
  return buf;
}

std::optional<Timestamp> ParseTimestamp(const std::string& text) {
  // YYYY-MM-DDTHH:MM:SS[.f{1,6}](Z|+HH:MM|-HH:MM)
  const char* p = text.c_str();
  const std::size_t n = text.size();
  // 20 is the shortest valid length, with Z and no fraction; after this test the fixed positions
  // up to 18 can be read.
  if (n < 20 || std::memchr(p, '\0', n)) return std::nullopt;
  int year, month, day, hour, minute, second;
  if (!Digits(p, 4, &year) || p[4] != '-' || !Digits(p + 5, 2, &month) || p[7] != '-' ||
      !Digits(p + 8, 2, &day) || p[10] != 'T' || !Digits(p + 11, 2, &hour) || p[13] != ':' ||
      !Digits(p + 14, 2, &minute) || p[16] != ':' || !Digits(p + 17, 2, &second))
    return std::nullopt;
  if (month < 1 || month > 12 || day < 1 ||
      static_cast<unsigned>(day) > DaysInMonth(year, static_cast<unsigned>(month)) || hour > 23 ||
      minute > 59 || second > 59)
    return std::nullopt;
  std::size_t i = 19;
  std::int64_t micro = 0;
  if (i < n && p[i] == '.') {
    ++i;
    int digits = 0;
    // Each digit weighs a tenth of the one before: .5 is 500000 and .123 is 123000. A seventh
    // digit stays unread and fails the zone test below.
    std::int64_t scale = 100000;
    while (i < n && p[i] >= '0' && p[i] <= '9' && digits < 6) {
      micro += (p[i] - '0') * scale;
      scale /= 10;
      ++i;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  std::int32_t offset = 0;
  // Both zone forms must finish exactly at the end of the text, which refuses trailing characters
  // and keeps p[i + 3] in range.
  if (i + 1 == n && p[i] == 'Z') {
    ++i;
  } else if (i + 6 == n && (p[i] == '+' || p[i] == '-') && p[i + 3] == ':') {
    int oh, om;
    if (!Digits(p + i + 1, 2, &oh) || !Digits(p + i + 4, 2, &om) || oh > 23 || om > 59)
      return std::nullopt;
    offset = (oh * 3600 + om * 60) * (p[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != n) return std::nullopt;
  const std::int64_t local =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kSecPerDay +
      hour * 3600 + minute * 60 + second;
  Timestamp t;
  // 14:22:05+02:00 is 51725 seconds into the local day; less 7200 it is 12:22:05 UTC.
  t.usec = (local - offset) * kUsecPerSec + micro;
  t.offset = offset;
  return t;
}

// A field added to RunRecord must be added here and in WithoutFindings, otherwise a difference in
// it goes unnoticed and the copy loses it.
bool RunRecord::operator==(const RunRecord& o) const {
  return kind == o.kind && origin == o.origin && start == o.start && end == o.end &&
         ending == o.ending && reason == o.reason && targets == o.targets && checked == o.checked &&
         detections == o.detections && notChecked == o.notChecked &&
         engineVersion == o.engineVersion && shellVersion == o.shellVersion &&
         virusRecords == o.virusRecords && findings == o.findings;
}

RunRecord RunRecord::WithoutFindings() const {
  RunRecord copy;
  copy.kind = kind;
  copy.origin = origin;
  copy.start = start;
  copy.end = end;
  copy.ending = ending;
  copy.reason = reason;
  copy.targets = targets;
  copy.checked = checked;
  copy.detections = detections;
  copy.notChecked = notChecked;
  copy.engineVersion = engineVersion;
  copy.shellVersion = shellVersion;
  copy.virusRecords = virusRecords;
  return copy;
}

const char* KindWord(RunKind k) {
  return k == RunKind::Cure ? "cure" : "scan";
}

const char* OriginWord(RunOrigin o) {
  switch (o) {
    case RunOrigin::Command:
      return "command";
    case RunOrigin::Scheduled:
      return "scheduled";
    case RunOrigin::Window:
      break;
  }
  return "window";
}

const char* EndingWord(RunEnding e) {
  switch (e) {
    case RunEnding::Stopped:
      return "stopped";
    case RunEnding::FailedToStart:
      return "failed-to-start";
    case RunEnding::Finished:
      break;
  }
  return "finished";
}

namespace {

// The value of `all` whose word is `w`.
template <typename E, std::size_t N>
std::optional<E> FromWord(const std::string& w, const E (&all)[N], const char* (*word)(E)) {
  // An enumerator missing from the caller's array has a word that can be written but not read
  // back.
  for (E e : all)
    if (w == word(e)) return e;
  return std::nullopt;
}

}  // namespace

std::optional<RunKind> KindFromWord(const std::string& w) {
  static const RunKind kAll[] = {RunKind::Scan, RunKind::Cure};
  return FromWord(w, kAll, KindWord);
}

std::optional<RunOrigin> OriginFromWord(const std::string& w) {
  static const RunOrigin kAll[] = {RunOrigin::Window, RunOrigin::Command, RunOrigin::Scheduled};
  return FromWord(w, kAll, OriginWord);
}

std::optional<RunEnding> EndingFromWord(const std::string& w) {
  static const RunEnding kAll[] = {RunEnding::Finished, RunEnding::Stopped,
                                   RunEnding::FailedToStart};
  return FromWord(w, kAll, EndingWord);
}

}  // namespace history

#include "desktop/ProgressText.h"

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "config/OwnedText.h"

namespace desktop {

namespace {

// The older and the newer half of the window may differ by this factor
// before the rate counts as steady.
constexpr double kSteadyFactor = 1.5;

}  // namespace

void TimeLeft::Add(double seconds, std::uint64_t done, std::uint64_t total) {
  if (samples_.empty() || total != total_) {
    // While the size walk is still counting, the total grows and any
    // estimate from it would only shrink the time left too early.
    total_ = total;
    total_since_ = seconds;
    stable_ = false;
  }
  samples_.push_back({seconds, done});
  // Keep one sample at or before the window's start, so that the rate
  // spans the whole window.
  while (samples_.size() > 2 && samples_[1].seconds <= seconds - kWindow) samples_.pop_front();

  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  if (last.done <= first.done) {
    // Nothing moved for the whole window: one large file, or a stall.
    stable_ = false;
    return;
  }
  if (stable_) return;
  const double span = last.seconds - first.seconds;
  if (seconds - total_since_ < kSettle || span < kSettle) return;
  // The sample nearest the middle splits the window in two halves.
  const double middle = first.seconds + span / 2;
  const Sample* split = &first;
  for (const Sample& s : samples_) {
    if (std::fabs(s.seconds - middle) < std::fabs(split->seconds - middle)) split = &s;
  }
  const double older_span = split->seconds - first.seconds;
  const double newer_span = last.seconds - split->seconds;
  if (older_span <= 0 || newer_span <= 0) return;
  const double older = static_cast<double>(split->done - first.done) / older_span;
  const double newer = static_cast<double>(last.done - split->done) / newer_span;
  if (older <= 0 || newer <= 0) return;
  stable_ = std::max(older, newer) / std::min(older, newer) <= kSteadyFactor;
}

std::optional<double> TimeLeft::SecondsLeft() const {
  if (!stable_) return std::nullopt;
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  const double rate = static_cast<double>(last.done - first.done) / (last.seconds - first.seconds);
  if (last.done >= total_) return 0.0;
  return static_cast<double>(total_ - last.done) / rate;
}

void TimeLeft::Reset() {
  samples_.clear();
  total_ = 0;
  total_since_ = 0.0;
  stable_ = false;
}

std::string PercentText(double fraction) {
  const double clamped = std::clamp(fraction, 0.0, 1.0);
  // A hair under a whole per cent from rounding must not read as one less.
  const int percent = static_cast<int>(std::floor(clamped * 100.0 + 1e-9));
  OwnedText text(g_strdup_printf(_("%d%%"), percent));
  return text.get();
}

std::string TimeLeftText(double seconds) {
  if (seconds < 10) return _("a few seconds left");
  if (seconds < 60) {
    // Tens of seconds: the count would change with every report line.
    const int tens = static_cast<int>(std::ceil(seconds / 10.0)) * 10;
    if (tens < 60) {
      OwnedText text(g_strdup_printf(
          dngettext(GETTEXT_PACKAGE, "about %d second left", "about %d seconds left", tens), tens));
      return text.get();
    }
  }
  const long minutes_total = std::lround(seconds / 60.0);
  if (minutes_total < 60) {
    const int minutes = static_cast<int>(std::max(1L, minutes_total));
    OwnedText text(g_strdup_printf(
        dngettext(GETTEXT_PACKAGE, "about %d minute left", "about %d minutes left", minutes),
        minutes));
    return text.get();
  }
  const int hours = static_cast<int>(minutes_total / 60);
  const int minutes = static_cast<int>(minutes_total % 60);
  OwnedText text(g_strdup_printf(_("about %d h %02d min left"), hours, minutes));
  return text.get();
}

std::string ProgressText(std::optional<double> fraction, std::uint64_t objects,
                         std::optional<double> seconds_left) {
  const unsigned long count = static_cast<unsigned long>(objects);
  OwnedText checked(g_strdup_printf(
      dngettext(GETTEXT_PACKAGE, "%'lu object checked", "%'lu objects checked", count), count));
  if (!fraction) return checked.get();
  const std::string percent = PercentText(*fraction);
  if (!seconds_left) {
    OwnedText text(g_strdup_printf(_("%1$s, %2$s"), percent.c_str(), checked.get()));
    return text.get();
  }
  const std::string left = TimeLeftText(*seconds_left);
  OwnedText text(
      g_strdup_printf(_("%1$s, %2$s, %3$s"), percent.c_str(), checked.get(), left.c_str()));
  return text.get();
}

}  // namespace desktop

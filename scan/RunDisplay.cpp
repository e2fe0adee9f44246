#include "scan/RunDisplay.h"

#include <cmath>
#include <optional>

#include "config/InstallPaths.h"
#include "report/ReportLine.h"
#include "report/ReportReader.h"
#include "scan/Progress.h"
#include "scan/ScanRunView.h"
#include "widgets/DisplayText.h"

namespace {

constexpr gint64 kStatusEveryMicros = 50 * 1000;
// The bar is redrawn only when a line moves it visibly: by a pixel of any
// bar, or one pulse step in a while. Per line it would cost more than the
// line itself.
constexpr double kFractionStep = 0.001;
constexpr gint64 kPulseEveryMicros = 20 * 1000;
// Often enough for the count to be seen moving; the time left is estimated
// from these samples too.
constexpr gint64 kHowFarEveryMicros = 200 * 1000;

}  // namespace

void RunDisplay::Begin() {
  statusWaiting_ = false;
  shownFraction_ = -1.0;
  begunAt_ = g_get_monotonic_time();
  howFarAt_ = 0;
  timeLeft_.Reset();
  shownText_.clear();
  shownPercent_.clear();
}

void RunDisplay::ShowStatus(ScanRunView* view, const std::string& text) {
  statusWaiting_ = false;
  statusShownAt_ = g_get_monotonic_time();
  if (view) view->ShowStatus(text);
}

void RunDisplay::NoteObject(ScanRunView* view, std::string_view shownPath) {
  statusPath_.assign(shownPath);
  statusWaiting_ = true;
  if (g_get_monotonic_time() - statusShownAt_ >= kStatusEveryMicros) FlushStatus(view);
}

void RunDisplay::FlushStatus(ScanRunView* view) {
  if (!statusWaiting_) return;
  // The text is a file name: shown in the user's file name encoding.
  ShowStatus(view, DisplayFileName(StatusBarText(statusPath_, paths::WorkDir)));
}

void RunDisplay::ShowFraction(ScanRunView* view, double fraction) {
  shownFraction_ = fraction;
  view->ShowFraction(fraction);
}

void RunDisplay::ShowHowFar(ScanRunView* view, const ScanProgress& progress,
                            const RunCounts& counts, gint64 now, bool ended) {
  howFarAt_ = now;
  unsigned long long total = 0;
  unsigned long long done = 0;
  progress.GetT(total, done);
  if (total > 0) timeLeft_.Add(static_cast<double>(now - begunAt_) / G_USEC_PER_SEC, done, total);
  std::optional<double> fraction;
  if (progress.Fraction()) fraction = progress.Progress();
  const std::optional<double> left = fraction && !ended ? timeLeft_.SecondsLeft() : std::nullopt;
  std::string percent = fraction ? desktop::PercentText(*fraction) : std::string();
  if (percent != shownPercent_) {
    shownPercent_ = std::move(percent);
    view->ShowTitlePercent(shownPercent_);
  }
  std::string text = desktop::ProgressText(fraction, counts.checked, left);
  if (text != shownText_) {
    shownText_ = std::move(text);
    view->ShowProgressText(shownText_);
  }
}

void RunDisplay::LineTaken(ScanRunView* view, const ScanProgress& progress,
                           const RunCounts& counts) {
  if (!view) return;
  const gint64 now = g_get_monotonic_time();
  if (now - howFarAt_ >= kHowFarEveryMicros) ShowHowFar(view, progress, counts, now, false);
  if (progress.Fraction()) {
    const double fraction = progress.Progress();
    if (shownFraction_ < 0 || std::fabs(fraction - shownFraction_) >= kFractionStep)
      ShowFraction(view, fraction);
    return;
  }
  if (shownFraction_ < 0 && now - pulsedAt_ < kPulseEveryMicros) return;
  shownFraction_ = -1.0;
  pulsedAt_ = now;
  view->PulseProgress();
}

void RunDisplay::ShowLastProgress(ScanRunView* view, const ScanProgress& progress,
                                  const RunCounts& counts) {
  if (!view) return;
  if (progress.Fraction()) ShowFraction(view, progress.Progress());
  ShowHowFar(view, progress, counts, g_get_monotonic_time(), true);
}

#include "scan/RunDisplay.h"

#include <cmath>

#include "config/InstallPaths.h"
#include "report/ReportLine.h"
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

}  // namespace

void RunDisplay::Begin() {
  statusWaiting_ = false;
  shownFraction_ = -1.0;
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

void RunDisplay::LineTaken(ScanRunView* view, const ScanProgress& progress) {
  if (!view) return;
  if (progress.Fraction()) {
    const double fraction = progress.Progress();
    if (shownFraction_ < 0 || std::fabs(fraction - shownFraction_) >= kFractionStep)
      ShowFraction(view, fraction);
    return;
  }
  const gint64 now = g_get_monotonic_time();
  if (shownFraction_ < 0 && now - pulsedAt_ < kPulseEveryMicros) return;
  shownFraction_ = -1.0;
  pulsedAt_ = now;
  view->PulseProgress();
}

void RunDisplay::ShowLastProgress(ScanRunView* view, const ScanProgress& progress) {
  if (view && progress.Fraction()) ShowFraction(view, progress.Progress());
}

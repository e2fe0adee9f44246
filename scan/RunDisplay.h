// What a run shows while its report comes in, kept cheap per line: the
// status bar's object at most every 50 ms, the progress bar only when it
// moves visibly, its text (how far, objects checked, time left) and the
// title's percentage worked out a few times a second and set only when
// they change.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

#include "desktop/ProgressText.h"

class ScanProgress;
class ScanRunView;
struct RunCounts;

class RunDisplay {
 public:
  // Forgets what the last run showed.
  void Begin();
  // Shows `text` in the status bar now, dropping an object that waits.
  void ShowStatus(ScanRunView* view, const std::string& text);
  // Notes the latest line's object; shown now when the last text is old.
  void NoteObject(ScanRunView* view, std::string_view shownPath);
  // Shows the noted object if it has not been shown yet.
  void FlushStatus(ScanRunView* view);
  // One report line: the bar moves to the fraction where it changed
  // visibly, or pulses while there is no fraction; its text follows the
  // bytes done and `counts`.
  void LineTaken(ScanRunView* view, const ScanProgress& progress, const RunCounts& counts);
  // At the report's end the bar shows where the run ended, whatever the
  // steps above held back.
  void ShowLastProgress(ScanRunView* view, const ScanProgress& progress, const RunCounts& counts);

 private:
  void ShowFraction(ScanRunView* view, double fraction);
  // The bar's text and the title's percentage as they are at `now`; with
  // `ended`, no time is left to tell.
  void ShowHowFar(ScanRunView* view, const ScanProgress& progress, const RunCounts& counts,
                  gint64 now, bool ended);

  std::string statusPath_;
  bool statusWaiting_ = false;
  gint64 statusShownAt_ = 0;
  double shownFraction_ = -1.0;  // what the bar shows; below 0 while it pulses
  gint64 pulsedAt_ = 0;
  gint64 begunAt_ = 0;
  gint64 howFarAt_ = 0;  // when the text was last worked out
  desktop::TimeLeft timeLeft_;
  std::string shownText_;
  std::string shownPercent_;
};

// What a run shows while its report comes in, kept cheap per line: the
// status bar's object at most every 50 ms, the progress bar only when it
// moves visibly.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

class ScanProgress;
class ScanRunView;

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
  // visibly, or pulses while there is no fraction.
  void LineTaken(ScanRunView* view, const ScanProgress& progress);
  // At the report's end the bar shows where the run ended, whatever the
  // steps above held back.
  void ShowLastProgress(ScanRunView* view, const ScanProgress& progress);

 private:
  void ShowFraction(ScanRunView* view, double fraction);

  std::string statusPath_;
  bool statusWaiting_ = false;
  gint64 statusShownAt_ = 0;
  double shownFraction_ = -1.0;  // what the bar shows; below 0 while it pulses
  gint64 pulsedAt_ = 0;
};

// What a scan run shows in the window. The run tells its view when its
// look changes; the main window draws it (app/). The run never reaches for
// a widget itself.
#pragma once

#include <string>

class ScanRunView {
 public:
  virtual ~ScanRunView() = default;

  // The running look: "Stop" on both start toggles, the toolbar toggle
  // active like the button, the targets, the subfolder box and Cure
  // insensitive, the progress bar shown.
  virtual void ShowRunning() = 0;
  // The look after a stop request or a run's end: "Start", and the targets,
  // the subfolder box and Cure usable again.
  virtual void ShowStopped() = 0;
  // Both start toggles active or not. Making the button inactive runs its
  // handler, and with it the stop path.
  virtual void SetStartActive(bool active) = 0;
  // Both start toggles usable or not: not while the scanner is asked to end.
  virtual void SetStartSensitive(bool sensitive) = 0;
  // Hides the progress bar, takes its text away and gives the window its
  // own title back.
  virtual void HideProgress() = 0;
  // The progress bar at a fraction from 0 to 1, or one pulse step.
  virtual void ShowFraction(double fraction) = 0;
  virtual void PulseProgress() = 0;
  // The text on the progress bar: how far, how many objects were checked
  // and the time left, translated. A view without such a text shows nothing.
  virtual void ShowProgressText(const std::string& text) { static_cast<void>(text); }
  // The percentage done for the window's title ("42%"), so that it shows in
  // a task bar; "" gives the window its own title back.
  virtual void ShowTitlePercent(const std::string& percent) { static_cast<void>(percent); }
  // Replaces the status bar's text at once; the text may be any bytes.
  virtual void ShowStatus(const std::string& text) = 0;
};

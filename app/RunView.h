// The main window as a scan run's view: the start toggles and their look,
// the progress bar, the status bar, and the controls a run locks.
#pragma once

#include <string>

#include "scan/ScanRunView.h"

class MainWindowRunView : public ScanRunView {
 public:
  void ShowRunning() override;
  void ShowStopped() override;
  void SetStartActive(bool active) override;
  void SetStartSensitive(bool sensitive) override;
  void HideProgress() override;
  void ShowFraction(double fraction) override;
  void PulseProgress() override;
  void ShowProgressText(const std::string& text) override;
  void ShowTitlePercent(const std::string& percent) override;
  void ShowStatus(const std::string& text) override;

 private:
  // The window's own title while a percentage stands in front of it.
  std::string ownTitle_;
  bool titleChanged_ = false;
  // The progress bar's width as the interface file asks for it, while its
  // text has made it wider.
  static constexpr int kNotNoted = -2;
  int ownBarWidth_ = kNotNoted;
  // Room on either side of the bar's text, in pixels.
  static constexpr int kBarTextMargin = 12;
};

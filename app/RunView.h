// The main window as a scan run's view: the start toggles and their look,
// the progress bar, the status bar, and the controls a run locks.
#pragma once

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
  void ShowStatus(const std::string& text) override;
};

// What a run of the scan command shows while it goes: one line on the
// terminal, redrawn in place, with how far the scan is, how many objects
// were checked, the time left once it can be told, and the object being
// scanned. Nothing at all when the output is not a terminal.
#pragma once

#include <glib.h>

#include <optional>
#include <string>

#include "desktop/ProgressText.h"
#include "scan/ScanRunView.h"

namespace scancommand {

class TerminalView : public ScanRunView {
 public:
  // Draws on `fd` when it is a terminal and `show` holds.
  TerminalView(int fd, bool show);

  void ShowRunning() override;
  void ShowStopped() override {}
  void SetStartActive(bool) override {}
  void SetStartSensitive(bool) override {}
  void HideProgress() override;
  void ShowFraction(double fraction) override;
  void PulseProgress() override;
  void ShowStatus(const std::string& text) override;

  // The last text the run gave for its status (why a run could not start,
  // among others).
  const std::string& LastStatus() const { return status_; }
  // Whether the progress line is drawn at all.
  bool Drawing() const { return draw_; }

 private:
  void Draw(bool now);
  void Clear();
  unsigned Columns() const;

  int fd_;
  bool draw_;
  bool running_ = false;
  bool drawn_ = false;
  std::optional<double> fraction_;
  std::string status_;
  gint64 drawnAt_ = 0;
  gint64 startedAt_ = 0;
  desktop::TimeLeft timeLeft_;
};

}  // namespace scancommand

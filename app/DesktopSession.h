// The main window in the desktop session: the command lines it is given
// (its own and those that later starts hand over), coming to the front,
// and telling a user who looked away that a run has ended.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "desktop/CommandLine.h"
#include "scan/RunSummary.h"

namespace desktop {
class Notifier;
}

class DesktopSession : public ScanRunListener {
 public:
  // The main window is up and its parts are ready: command lines that came
  // before are carried out now (from the main loop). Follows the window
  // until it is destroyed.
  void WindowReady(GtkWidget* window);
  // Where the end of a run is told while the window is not the active one;
  // null: nowhere. Not owned.
  void SetNotifier(desktop::Notifier* notifier) { notifier_ = notifier; }

  // A command line for the window (SingleInstance's receiver). The window
  // comes to the front. Its paths become this session's ticked targets and
  // --scan starts a scan of them; while a scan runs (or a dialog holds the
  // window) that waits, and command lines that arrive meanwhile are
  // carried out together once it has ended.
  void Take(const desktop::CommandLine& line);

  // Brings the main window to the front; for a start with the desktop's
  // start-up id `startup_id`, as that start's window.
  void Present(const std::string& startup_id = std::string());

  // ScanRunListener
  void RunEnded(const RunSummary& run) override;

 private:
  struct Waiting {
    bool any = false;
    bool scan = false;
    std::vector<std::string> paths;
    std::vector<std::string> missing;
  };

  void CarryOut();
  void CarryOutLater(guint delay_ms);
  static gboolean CarryOutSoon(gpointer self);
  static void OnActiveChanged(GtkWidget* window, GParamSpec*, gpointer self);
  static void OnWindowGone(GtkWidget* window, gpointer self);

  GtkWidget* window_ = nullptr;
  desktop::Notifier* notifier_ = nullptr;
  Waiting waiting_;
  guint carryOutSource_ = 0;
};

// The program's one desktop session.
DesktopSession& TheDesktopSession();

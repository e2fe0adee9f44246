#include "app/DesktopSession.h"

#include <gdk/gdkx.h>
#include <glib/gi18n-lib.h>

#include <algorithm>
#include <cstdlib>

#include "app/StartControls.h"
#include "desktop/Notification.h"
#include "scan/ScanControl.h"
#include "scan/ScanRun.h"
#include "targets/FileList.h"

namespace {

// How soon a command line that waits for a dialog to close is tried again.
constexpr guint kRetryMs = 250;

void AddOnce(std::vector<std::string>& into, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    if (std::find(into.begin(), into.end(), item) == into.end()) into.push_back(item);
  }
}

std::string Summary(const RunSummary& run) {
  switch (run.ending) {
    case RunEnding::Finished:
      return run.cure ? _("Cure finished") : _("Scan finished");
    case RunEnding::Stopped:
      return run.cure ? _("Cure stopped") : _("Scan stopped");
    case RunEnding::FailedToStart:
      break;
  }
  return run.cure ? _("The cure could not be started") : _("The scan could not be started");
}

}  // namespace

DesktopSession& TheDesktopSession() {
  static DesktopSession session;
  return session;
}

void DesktopSession::WindowReady(GtkWidget* window) {
  if (window_ == window) return;
  if (window_) g_signal_handlers_disconnect_by_data(window_, this);
  window_ = window;
  if (!window_) return;
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(OnActiveChanged), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(OnWindowGone), this);
  if (waiting_.any) CarryOutLater(0);
}

void DesktopSession::OnWindowGone(GtkWidget* window, gpointer self) {
  auto* session = static_cast<DesktopSession*>(self);
  if (session->window_ != window) return;
  g_signal_handlers_disconnect_by_data(window, session);
  session->window_ = nullptr;
  // What the window was to do goes with it.
  session->waiting_ = Waiting();
  if (session->carryOutSource_) g_source_remove(session->carryOutSource_);
  session->carryOutSource_ = 0;
}

void DesktopSession::Take(const desktop::CommandLine& line) {
  AddOnce(waiting_.paths, line.paths);
  AddOnce(waiting_.missing, line.missing);
  waiting_.scan = waiting_.scan || line.scan;
  waiting_.any = true;
  if (!window_) return;
  Present(line.startup_id);
  CarryOut();
}

void DesktopSession::CarryOutLater(guint delay_ms) {
  if (carryOutSource_) return;
  carryOutSource_ =
      delay_ms == 0 ? g_idle_add(CarryOutSoon, this) : g_timeout_add(delay_ms, CarryOutSoon, this);
}

gboolean DesktopSession::CarryOutSoon(gpointer self) {
  auto* session = static_cast<DesktopSession*>(self);
  session->carryOutSource_ = 0;
  session->CarryOut();
  return G_SOURCE_REMOVE;
}

void DesktopSession::CarryOut() {
  if (!waiting_.any || !window_) return;
  if (ScannerPid != 0) return;  // the run's end carries it out
  // A modal dialog (or an open menu) holds the window: what it is doing
  // must not change under it.
  if (gtk_grab_get_current()) {
    CarryOutLater(kRetryMs);
    return;
  }
  const Waiting line = waiting_;
  waiting_ = Waiting();
  if (!line.paths.empty()) SetSessionTargets(line.paths);
  if (!line.missing.empty()) {
    std::string text;
    for (const std::string& path : line.missing) {
      text += (text.empty() ? "" : "; ") + desktop::MissingPathText(path);
    }
    TheScanRun().ShowStatus(text);
  }
  // Paths were asked for and none is there: scanning the list as it stands
  // instead would scan what nobody asked for.
  if (line.scan && (!line.paths.empty() || line.missing.empty()) && StartButton)
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
}

void DesktopSession::Present(const std::string& startup_id) {
  if (!window_) return;
  gtk_window_set_urgency_hint(GTK_WINDOW(window_), FALSE);
  // The time of the user's action that started it all, as the launcher
  // wrote it into the start-up id; without one, the X server's time makes
  // the request as recent as the user's last action. Either way the window
  // manager does not take it for a window pushing itself forward.
  guint32 time = GDK_CURRENT_TIME;
  const std::string::size_type at = startup_id.rfind("_TIME");
  if (at != std::string::npos) time = std::strtoul(startup_id.c_str() + at + 5, nullptr, 10);
  GdkWindow* shown = gtk_widget_get_window(window_);
  if (time == GDK_CURRENT_TIME && shown) time = gdk_x11_get_server_time(shown);
  gtk_window_present_with_time(GTK_WINDOW(window_), time);
  // The launcher shows the start as busy until the window says it is up;
  // the start that was handed over never opened a window to say so.
  if (!startup_id.empty()) gdk_notify_startup_complete_with_id(startup_id.c_str());
}

void DesktopSession::RunEnded(const RunSummary& run) {
  // From the run's end, not from inside it: what starts a run must not
  // run while the last one is still being wound up.
  if (waiting_.any) CarryOutLater(0);
  if (!window_ || gtk_window_is_active(GTK_WINDOW(window_))) return;
  gtk_window_set_urgency_hint(GTK_WINDOW(window_), TRUE);
  if (!notifier_) return;
  const std::string body = run.ending == RunEnding::FailedToStart ? run.problem : RunEndText(run);
  notifier_->Show(Summary(run), body, _("Show the window"), [this] { Present(); });
}

void DesktopSession::OnActiveChanged(GtkWidget* window, GParamSpec*, gpointer self) {
  auto* session = static_cast<DesktopSession*>(self);
  if (!gtk_window_is_active(GTK_WINDOW(window))) return;
  gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
  if (session->notifier_) session->notifier_->Close();
}

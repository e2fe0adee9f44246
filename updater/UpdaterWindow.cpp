#include "updater/UpdaterWindow.h"

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <list>
#include <memory>

#include "app/InstallPaths.h"
#include "app/Shell.h"
#include "filetypes/DataDir.h"
#include "updater/UpdaterProcess.h"

extern "C" {
GtkWidget* wd = nullptr;
pthread_t tid = 0;
}

namespace updater {

std::string UpdaterProgram = paths::UpdaterProgram;

namespace {

// One updater run. Lives on the main thread, from the update button until
// its updater has been reaped; its thread only reads `pid`.
struct Run {
  GtkWidget* window = nullptr;  // null once destroyed
  GtkWidget* progress = nullptr;
  guint pulse = 0;
  pid_t pid = -1;  // the group leader; the group has the same id
  bool leaderEnded = false;
  guint killTimer = 0;
};

std::list<std::unique_ptr<Run>>& Runs() {
  static std::list<std::unique_ptr<Run>> runs;
  return runs;
}

Run* RunOfWindow(const GtkWidget* window) {
  if (!window) return nullptr;
  auto& runs = Runs();
  auto found = std::find_if(runs.begin(), runs.end(), [window](const std::unique_ptr<Run>& run) {
    return run->window == window;
  });
  return found == runs.end() ? nullptr : found->get();
}

void Forget(Run* run) {
  Runs().remove_if([run](const std::unique_ptr<Run>& r) { return r.get() == run; });
}

void CloseWindow(Run* run) {
  if (run->window) gtk_widget_destroy(run->window);
}

// The end of a run: reaps the leader, which frees the group id.
void Finish(Run* run) {
  ReapLeader(run->pid);
  CloseWindow(run);
  Forget(run);
}

gboolean Pulse(gpointer data) {
  auto* run = static_cast<Run*>(data);
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(run->progress));
  return TRUE;
}

void StopPulse(Run* run) {
  if (run->pulse) g_source_remove(run->pulse);
  run->pulse = 0;
}

void WindowDestroyed(const GtkWidget* window, gpointer data) {
  auto* run = static_cast<Run*>(data);
  StopPulse(run);
  run->window = nullptr;
  run->progress = nullptr;
  if (wd == window) wd = nullptr;
  // A window with nothing running behind it was all there was of its run.
  if (run->pid < 0) Forget(run);
}

// From the run's thread, through the main loop.
gboolean LeaderEnded(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->leaderEnded = true;
  // A stop in progress still owes the rest of the group its SIGKILL; the
  // unreaped leader keeps the group id from being reused until then.
  if (!run->killTimer) Finish(run);
  return FALSE;
}

gboolean KillGroup(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->killTimer = 0;
  SignalGroup(run->pid, SIGKILL);
  if (run->leaderEnded) Finish(run);
  return FALSE;
}

// A run whose updater works on without a window: its window was closed
// with the frame. A run being stopped does not count, its updater has been
// told to end.
Run* WindowlessRun() {
  for (const std::unique_ptr<Run>& run : Runs()) {
    if (run->pid > 0 && !run->window && !run->killTimer && !run->leaderEnded) return run.get();
  }
  return nullptr;
}

// Makes `window`, loaded into `init`, the window of `run`.
void ShowIn(Run* run, GtkWidget* window, const VtGladeInit& init) {
  run->window = window;
  run->progress = glade_xml_get_widget(init.xml, "UpdaterProgressBar");
  g_signal_connect(window, "destroy", G_CALLBACK(WindowDestroyed), run);
  if (run->progress && !run->pulse) run->pulse = g_timeout_add(100, Pulse, run);
}

}  // namespace

bool AnyRunActive() {
  return !Runs().empty();
}

}  // namespace updater

void* run_updater_thread(void* argument) {
  auto* run = static_cast<updater::Run*>(argument);
  updater::WaitForLeaderEnd(run->pid);
  g_idle_add(updater::LeaderEnded, run);
  return nullptr;
}

void InitToolBar(const GladeXML* xml) {
  // Whatever the main window's tree holds under that name stays unused:
  // every run loads and closes a window of its own.
  static GtkWidget* mainWindowUpdater = nullptr;
  mainWindowUpdater = glade_xml_get_widget(const_cast<GladeXML*>(xml), "UpdaterWndow");
  (void)mainWindowUpdater;
}

extern "C" {

int on_UpdateButton_clicked(GtkWidget*, gpointer) {
  using namespace updater;
  // One run at a time while its window is open: a second updater would
  // work on the same databases.
  if (wd) {
    gtk_window_present(GTK_WINDOW(wd));
    return 0;
  }
  VtGladeInit init;
  GtkWidget* window = init.Open(datadir::GladePath("Updater.glade").c_str(), "UpdaterWndow");
  if (!window) return 0;
  wd = window;
  // The same goes for an updater whose window was closed with its frame:
  // it still works, so it gets the new window (and its Stop) back.
  if (Run* going = WindowlessRun()) {
    ShowIn(going, window, init);
    return 0;
  }
  auto owned = std::make_unique<Run>();
  Run* run = owned.get();
  Runs().push_back(std::move(owned));
  ShowIn(run, window, init);

  run->pid = StartInOwnGroup(UpdaterProgram);
  if (run->pid < 0) {
    StopPulse(run);  // nothing runs: the window stays until it is closed
    return 0;
  }
  tid = thread_for_func(run_updater_thread, run);
  if (tid == static_cast<pthread_t>(-1)) {
    // Nobody would wait for the updater: end it before it does anything.
    SignalGroup(run->pid, SIGKILL);
    ReapLeader(run->pid);
    run->pid = -1;
    StopPulse(run);
  }
  return 0;
}

int on_StopUpdaterButton_clicked(GtkWidget* button, gpointer) {
  using namespace updater;
  GtkWidget* window = gtk_widget_get_toplevel(button);
  Run* run = RunOfWindow(window);
  if (run && run->pid > 0) {
    SignalGroup(run->pid, SIGTERM);
    if (!run->killTimer) run->killTimer = g_timeout_add(kStopGraceMs, KillGroup, run);
  }
  if (window && gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
  return 0;
}

int on_UpdaterWndow_show(GtkWidget*, gpointer) {
  return 0;
}

}  // extern "C"

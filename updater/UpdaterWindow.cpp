#include "updater/UpdaterWindow.h"

#include <glib/gi18n-lib.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <list>
#include <memory>

#include "config/ConfHolder.h"
#include "config/Installation.h"
#include "options/OptionsDialog.h"
#include "updater/UpdaterProcess.h"
#include "widgets/Shell.h"
#include "widgets/WidgetTable.h"

extern "C" {
GtkWidget* wd = nullptr;
pthread_t tid = 0;
}
GtkWidget* UpdaterWndow = nullptr;

namespace updater {

namespace {

// The widgets of one run's window; null once it is destroyed.
struct RunWidgets {
  GtkWidget* window = nullptr;
  GtkWidget* progress = nullptr;
  GtkWidget* runningIcon = nullptr;
  GtkWidget* resultIcon = nullptr;
  GtkWidget* runningBox = nullptr;
  GtkWidget* resultBox = nullptr;
  GtkWidget* resultTitle = nullptr;
  GtkWidget* resultLabel = nullptr;
  GtkWidget* logBox = nullptr;
  GtkWidget* logLabel = nullptr;
  GtkWidget* logScroll = nullptr;
  GtkWidget* logView = nullptr;
  GtkWidget* stop = nullptr;
  GtkWidget* close = nullptr;
};

// One updater run. Lives on the main thread, from the update button until
// its updater has been reaped and its window is gone. Its thread reads
// `pid`, `startReport`, `logPath` and `logMark`, and fills `end` and `log`
// before it hands the run back to the main loop.
struct Run {
  RunWidgets w;
  guint pulse = 0;
  pid_t pid = -1;  // the group leader; the group has the same id
  bool leaderEnded = false;
  guint killTimer = 0;
  bool stopRequested = false;
  bool concluded = false;  // the result is known (and shown, with a window)
  guint closeTimer = 0;
  std::string program;
  int startReport = -1;
  std::string logPath;
  LogMark logMark;
  ProcessEnd end;
  RunLog log;
};

std::list<std::unique_ptr<Run>>& Runs() {
  static std::list<std::unique_ptr<Run>> runs;
  return runs;
}

Run* RunOfWindow(const GtkWidget* window) {
  if (!window) return nullptr;
  auto& runs = Runs();
  auto found = std::find_if(runs.begin(), runs.end(), [window](const std::unique_ptr<Run>& run) {
    return run->w.window == window;
  });
  return found == runs.end() ? nullptr : found->get();
}

void Forget(Run* run) {
  Runs().remove_if([run](const std::unique_ptr<Run>& r) { return r.get() == run; });
}

// The end of the updater process: reaping it frees the group id.
void Reap(Run* run) {
  ReapLeader(run->pid);
  run->pid = -1;
  if (!run->w.window) Forget(run);
}

gboolean Pulse(gpointer data) {
  auto* run = static_cast<Run*>(data);
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(run->w.progress));
  return TRUE;
}

void StopPulse(Run* run) {
  if (run->pulse) g_source_remove(run->pulse);
  run->pulse = 0;
}

void WindowDestroyed(const GtkWidget* window, gpointer data) {
  auto* run = static_cast<Run*>(data);
  StopPulse(run);
  if (run->closeTimer) g_source_remove(run->closeTimer);
  run->closeTimer = 0;
  run->w = RunWidgets();
  if (wd == window) wd = nullptr;
  // A window with nothing running behind it was all there was of its run.
  if (run->pid < 0) Forget(run);
}

gboolean CloseAfterResult(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->closeTimer = 0;
  if (run->w.window) gtk_widget_destroy(run->w.window);
  return FALSE;
}

void SetLog(const RunWidgets& w, const Description& d) {
  gtk_label_set_text(GTK_LABEL(w.logLabel), d.logHeading.c_str());
  std::string text;
  for (const std::string& line : d.logLines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.logView)), text.c_str(), -1);
  if (d.logLines.empty()) {
    gtk_widget_hide(w.logScroll);
  } else {
    gtk_widget_show(w.logScroll);
  }
  if (d.logHeading.empty()) {
    gtk_widget_hide(w.logBox);
  } else {
    gtk_widget_show(w.logBox);
  }
}

const char* StockIcon(Verdict verdict) {
  switch (verdict) {
    case Verdict::Success:
      return GTK_STOCK_DIALOG_INFO;
    case Verdict::Stopped:
      return GTK_STOCK_DIALOG_WARNING;
    case Verdict::Failure:
      break;
  }
  return GTK_STOCK_DIALOG_ERROR;
}

// Turns the window of `run` from the moving bar to what came of the run.
void ShowResult(Run* run, const Outcome& outcome) {
  const RunWidgets& w = run->w;
  const Description d = Describe(outcome, run->program, run->logPath);
  StopPulse(run);
  char* title = g_markup_printf_escaped("<b><big>%s</big></b>", d.title.c_str());
  gtk_label_set_markup(GTK_LABEL(w.resultTitle), title);
  g_free(title);
  gtk_label_set_text(GTK_LABEL(w.resultLabel), d.details.c_str());
  SetLog(w, d);
  gtk_image_set_from_stock(GTK_IMAGE(w.resultIcon), StockIcon(outcome.verdict),
                           GTK_ICON_SIZE_DIALOG);
  gtk_widget_hide(w.runningIcon);
  gtk_widget_show(w.resultIcon);
  gtk_widget_hide(w.runningBox);
  gtk_widget_hide(w.progress);
  gtk_widget_show(w.resultBox);
  gtk_widget_hide(w.stop);
  gtk_widget_show(w.close);
  gtk_widget_grab_default(w.close);
  gtk_widget_grab_focus(w.close);
  // A failure waits for the user; anything else has been said once it has
  // been seen for a moment.
  if (outcome.verdict != Verdict::Failure) {
    run->closeTimer = g_timeout_add(TheInstallation().updaterResultShowMs, CloseAfterResult, run);
  }
}

// A successful update is remembered in the settings in force, in the copy
// an open options dialog edits (whose Apply would otherwise bring the old
// values back) and in the settings file.
void RememberUpdate(Outcome& outcome) {
  const std::string when = FormatLastUpdate(std::time(nullptr));
  const long records = outcome.lines.records;
  NoteUpdate(getMainConf(), when, records);
  NoteUpdate(OptionsConf, when, records);
  if (!SaveUpdateInto(getMainConf(), when, records)) {
    outcome.unsavedIn = getMainConf().GetMyVantorIniFile();
  }
}

// The run's result is known: its updater has ended, or never started.
void Conclude(Run* run) {
  run->concluded = true;
  Outcome outcome = Judge(run->end, run->stopRequested, run->log);
  if (outcome.verdict == Verdict::Success) RememberUpdate(outcome);
  if (run->w.window) ShowResult(run, outcome);
}

// From the run's thread, through the main loop.
gboolean LeaderEnded(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->leaderEnded = true;
  Conclude(run);
  // A stop in progress still owes the rest of the group its SIGKILL; the
  // unreaped leader keeps the group id from being reused until then.
  if (!run->killTimer) Reap(run);
  return FALSE;
}

gboolean KillGroup(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->killTimer = 0;
  SignalGroup(run->pid, SIGKILL);
  if (run->leaderEnded) Reap(run);
  return FALSE;
}

// A run whose updater works on without a window: its window was closed
// with the frame. A run being stopped does not count, its updater has been
// told to end.
Run* WindowlessRun() {
  for (const std::unique_ptr<Run>& run : Runs()) {
    if (run->pid > 0 && !run->w.window && !run->killTimer && !run->leaderEnded) return run.get();
  }
  return nullptr;
}

GtkWidget* Lookup(const VtGladeInit& init, const char* name) {
  return glade_xml_get_widget(init.xml, name);
}

// Makes `window`, loaded into `init`, the window of `run`.
void ShowIn(Run* run, GtkWidget* window, const VtGladeInit& init) {
  RunWidgets& w = run->w;
  w.window = window;
  w.progress = Lookup(init, "UpdaterProgressBar");
  w.runningIcon = Lookup(init, "UpdaterRunningIcon");
  w.resultIcon = Lookup(init, "UpdaterResultIcon");
  w.runningBox = Lookup(init, "UpdaterRunningBox");
  w.resultBox = Lookup(init, "UpdaterResultBox");
  w.resultTitle = Lookup(init, "UpdaterResultTitle");
  w.resultLabel = Lookup(init, "UpdaterResultLabel");
  w.logBox = Lookup(init, "UpdaterLogBox");
  w.logLabel = Lookup(init, "UpdaterLogLabel");
  w.logScroll = Lookup(init, "UpdaterLogScroll");
  w.logView = Lookup(init, "UpdaterLogView");
  w.stop = Lookup(init, "StopUpdaterButton");
  w.close = Lookup(init, "UpdaterCloseButton");
  g_signal_connect(window, "destroy", G_CALLBACK(WindowDestroyed), run);
  if (!run->pulse) run->pulse = g_timeout_add(100, Pulse, run);
}

// A run that ends before its updater could run.
void NotStarted(Run* run, const std::string& why) {
  run->end.how = ProcessEnd::NotStarted;
  run->end.error = why;
  Conclude(run);
}

// A new window: the run it shows starts, or an updater whose window was
// closed with its frame gets it (it still works, so it gets its Stop back).
void StartRunIn(const VtGladeInit& init) {
  GtkWidget* window = wd;
  if (Run* going = WindowlessRun()) {
    ShowIn(going, window, init);
    return;
  }
  auto owned = std::make_unique<Run>();
  Run* run = owned.get();
  Runs().push_back(std::move(owned));
  ShowIn(run, window, init);

  // The log is where the settings say the updater writes it; only what
  // this run adds to it is the run's.
  run->program = TheInstallation().updater;
  run->logPath = getMainConf().GetValueS("UD_LogFileName");
  run->logMark = MarkLog(run->logPath);
  std::string error;
  run->pid = StartInOwnGroup(run->program, &run->startReport, &error);
  if (run->pid < 0) {
    NotStarted(run, error);
    if (!run->w.window) Forget(run);
    return;
  }
  tid = thread_for_func(run_updater_thread, run);
  if (tid == static_cast<pthread_t>(-1)) {
    // Nobody would wait for the updater: end it before it does anything.
    close(run->startReport);
    SignalGroup(run->pid, SIGKILL);
    ReapLeader(run->pid);
    run->pid = -1;
    NotStarted(run, _("no thread could be made to wait for it"));
    if (!run->w.window) Forget(run);
  }
}

}  // namespace

bool AnyRunActive() {
  return std::any_of(Runs().begin(), Runs().end(),
                     [](const std::unique_ptr<Run>& run) { return run->pid > 0; });
}

}  // namespace updater

void* run_updater_thread(void* argument) {
  using namespace updater;
  auto* run = static_cast<Run*>(argument);
  const std::string startError = StartError(run->startReport);
  run->end = WaitForLeaderEnd(run->pid);
  if (startError.empty()) {
    run->log = ReadRunLog(run->logPath, run->logMark);
  } else {
    run->end.how = ProcessEnd::NotStarted;
    run->end.error = startError;
  }
  g_idle_add(LeaderEnded, run);
  return nullptr;
}

void InitToolBar(const GladeXML* xml) {
  UpdaterWndow = Lookup(xml, "UpdaterWndow");
}

extern "C" {

int on_UpdateButton_clicked(GtkWidget*, gpointer) {
  using namespace updater;
  // One run at a time while its window is open: a second updater would
  // work on the same databases. A window that shows a finished run's
  // result gives way to the new run.
  if (wd) {
    const Run* shown = RunOfWindow(wd);
    if (shown && shown->concluded) gtk_widget_destroy(wd);
  }
  OpenOrPresent(&wd, TheInstallation().GladeFile("Updater.glade").c_str(), "UpdaterWndow",
                StartRunIn);
  return 0;
}

int on_StopUpdaterButton_clicked(GtkWidget* button, gpointer) {
  using namespace updater;
  GtkWidget* window = gtk_widget_get_toplevel(button);
  Run* run = RunOfWindow(window);
  if (!run || run->pid < 0 || run->leaderEnded) {
    // Nothing runs behind this window any more.
    if (window && gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
    return 0;
  }
  run->stopRequested = true;
  SignalGroup(run->pid, SIGTERM);
  if (!run->killTimer) run->killTimer = g_timeout_add(kStopGraceMs, KillGroup, run);
  // The window stays to tell how the run ended.
  gtk_widget_set_sensitive(button, FALSE);
  if (run->w.progress) {
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(run->w.progress), _("Stopping the updater…"));
  }
  return 0;
}

int on_UpdaterCloseButton_clicked(GtkWidget* button, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(button);
  if (window && gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
  return 0;
}

int on_UpdaterWndow_show(GtkWidget*, gpointer) {
  return 0;
}

}  // extern "C"

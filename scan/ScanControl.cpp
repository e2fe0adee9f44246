// Start, stop and end of a scan run, and the window states that go with
// them.
#include "scan/ScanControl.h"

#include <fcntl.h>
#include <glib/gi18n.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/Shell.h"
#include "app/StartControls.h"
#include "report/ReportStatus.h"
#include "results/ResultActions.h"
#include "scan/ChildWatch.h"
#include "scan/Progress.h"
#include "scan/ReportChannel.h"
#include "targets/FileList.h"

bool Cureing = false;
pid_t ScannerPid = 0;
std::string ScanListFile;
std::string ScanConfFile;
std::deque<std::string> ScanTargets;

namespace {

// How long Stop lets the scanner end by itself before it is killed.
constexpr gint64 kStopGraceMicros = 2 * G_USEC_PER_SEC;
// What Stop reads from the pipe at a time while it waits.
constexpr std::size_t kStopDrainBytes = 256 * 1024;
constexpr gint64 kStopDrainMicros = 50 * 1000;

void SetStartTogglesActive(bool active) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), active);
  if (StartButton1) gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), active);
}

void SetStartTogglesSensitive(bool sensitive) {
  gtk_widget_set_sensitive(StartButton, sensitive);
  if (StartButton1) gtk_widget_set_sensitive(StartButton1, sensitive);
}

void SetTargetsSensitive(bool sensitive) {
  if (GtkTreeView* view = GetFileView()) gtk_widget_set_sensitive(GTK_WIDGET(view), sensitive);
  if (ScanSubDirs) gtk_widget_set_sensitive(ScanSubDirs, sensitive);
}

void RemoveTempFiles() {
  if (!ScanListFile.empty()) unlink(ScanListFile.c_str());
  ScanListFile.clear();
  if (!ScanConfFile.empty()) unlink(ScanConfFile.c_str());
  ScanConfFile.clear();
}

// The child's whole life before the scanner: no allocation, no lock.
[[noreturn]] void RunChild(const ScannerLaunch& launch, int readEnd, int writeEnd) {
  close(readEnd);
  struct timespec second = {1, 0};
  while (nanosleep(&second, &second) != 0) {
  }
  if (writeEnd != STDOUT_FILENO) {
    dup2(writeEnd, STDOUT_FILENO);
    close(writeEnd);
  }
  StartVantorScanner(launch);
  _exit(127);
}

void StartScan() {
  std::string option;
  ScanTargets.clear();
  StopSizeWalker();
  ResetDoneBytes();
  if (Cureing)
    PrepareCureList(ScanListFile, ScanConfFile, option, ScanTargets);
  else
    PrepareScanList(ScanListFile, ScanConfFile, option, ScanTargets);

  if (ScanTargets.empty()) {
    RemoveTempFiles();
    Cureing = false;
    SetStartTogglesActive(false);  // runs the stop path, which finds no scanner
    return;
  }

  if (StartButton1) gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), TRUE);
  if (ProgressBar) gtk_widget_show(ProgressBar);
  StartButtonSetLook(_("Stop"), "gtk-media-stop");
  SetTargetsSensitive(false);
  CureButtonSensentive(false);

  // Other threads exist (GLib's, the size walker of an earlier run): all
  // that allocates is done here, before fork.
  const ScannerLaunch launch = PrepareVantorScanner(ScanListFile, ScanConfFile, option);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) RunChild(launch, fds[0], fds[1]);

  ScannerPid = pid;
  // Only the child writes: once it is gone, the report reaches its end.
  close(fds[1]);
  StartSizeWalker(ScanTargets);
  ChildWatchInstall();
  signal_set(SIGCHLD, handler_sigchild);
  ChildWatchPoke();  // a child that ended before the reaction was installed
  ReportChannelOpen(fds[0]);
}

void StopScan() {
  if (ScannerPid != 0) {
    SetStartTogglesSensitive(false);
    kill(ScannerPid, SIGUSR1);
    const gint64 deadline = g_get_monotonic_time() + kStopGraceMicros;
    bool ended = ChildHasEnded(ScannerPid);
    while (!ended && g_get_monotonic_time() < deadline) {
      // A scanner that honours the request still writes its last lines:
      // with the pipe full and nobody reading it would wait for the kill.
      ReportChannelsDrain(kStopDrainBytes, kStopDrainMicros);
      g_usleep(5000);
      ended = ChildHasEnded(ScannerPid);
    }
    // The end-of-run reset reaps it; until then the toggles stay insensitive.
    if (!ended) kill(ScannerPid, SIGKILL);
  }
  StartButtonSetLook(_("Start"), "gtk-media-play");
  if (ScanSubDirs) gtk_widget_set_sensitive(ScanSubDirs, TRUE);
  CureButtonSensentive(true);
  if (GtkTreeView* view = GetFileView()) gtk_widget_set_sensitive(GTK_WIDGET(view), TRUE);
}

}  // namespace

extern "C" int on_StartButton_toggled(GtkWidget*, gpointer) {
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(StartButton)))
    StartScan();
  else
    StopScan();
  return 0;
}

void ScanRunEnded() {
  // The scanner is gone, so its pipe holds all it had left to say.
  ReportChannelsDrain();
  StopSizeWalker();
  int status = 0;
  while (waitpid(ScannerPid, &status, 0) < 0 && errno == EINTR) {
  }
  ScannerPid = 0;
  ReportStatusShow("");
  ResetDoneBytes();
  if (ProgressBar) gtk_widget_hide(ProgressBar);
  RemoveTempFiles();
  Cureing = false;
  SetStartTogglesSensitive(true);
  StartButtonSetLook(_("Start"), "gtk-media-play");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  if (StartButton1) gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), FALSE);
}

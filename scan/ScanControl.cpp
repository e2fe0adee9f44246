// Start, stop and end of a scan run, and the window states that go with
// them.
#include "scan/ScanControl.h"

#include <fcntl.h>
#include <glib/gi18n-lib.h>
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
long ScannerStartDelayMs = 1000;

namespace {

// The read end of the pipe on which the child reports a scanner that could
// not be started (its errno); -1 while no run is recorded. The write end is
// closed on a successful execv, so the reader finds the end of the stream
// then.
int ExecErrorFd = -1;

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
[[noreturn]] void RunChild(const ScannerLaunch& launch, const int report[2], const int execError[2],
                           struct timespec delay) {
  close(report[0]);
  close(execError[0]);
  while (nanosleep(&delay, &delay) != 0) {
  }
  if (report[1] != STDOUT_FILENO) {
    dup2(report[1], STDOUT_FILENO);
    close(report[1]);
  }
  StartVantorScanner(launch);
  const int error = errno;
  if (write(execError[1], &error, sizeof error) < 0) {
    // Nobody to tell: the run ends as for any scanner that ends.
  }
  _exit(127);
}

void ClosePair(int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) close(fds[i]);
    fds[i] = -1;
  }
}

// A run that cannot be started leaves nothing behind: no descriptor, no
// file, no running look; the status bar says why.
void AbandonStart(const std::string& problem) {
  RemoveTempFiles();
  ScanTargets.clear();
  Cureing = false;
  if (ProgressBar) gtk_widget_hide(ProgressBar);
  SetStartTogglesActive(false);  // runs the stop path, which finds no scanner
  ReportStatusShow(problem);
}

// Why the scanner could not be started, as the child told it; 0 when it
// started (or nothing was told).
int TakeExecError() {
  if (ExecErrorFd < 0) return 0;
  int error = 0;
  ssize_t n;
  while ((n = read(ExecErrorFd, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(ExecErrorFd);
  ExecErrorFd = -1;
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void StartScan() {
  std::string option;
  std::string problem;
  ScanTargets.clear();
  StopSizeWalker();
  ResetDoneBytes();
  if (Cureing)
    PrepareCureList(ScanListFile, ScanConfFile, option, ScanTargets, &problem);
  else
    PrepareScanList(ScanListFile, ScanConfFile, option, ScanTargets, &problem);

  if (ScanTargets.empty()) {
    RemoveTempFiles();
    Cureing = false;
    SetStartTogglesActive(false);  // runs the stop path, which finds no scanner
    if (!problem.empty()) ReportStatusShow(problem);
    return;
  }

  if (StartButton1) gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), TRUE);
  if (ProgressBar) gtk_widget_show(ProgressBar);
  StartButtonSetLook(_("Stop"), "gtk-media-stop");
  SetTargetsSensitive(false);
  CureButtonSensentive(false);

  const struct timespec delay = {ScannerStartDelayMs / 1000,
                                 (ScannerStartDelayMs % 1000) * 1000000};
  int report[2] = {-1, -1};
  int execError[2] = {-1, -1};
  // Without the watch the scanner's end would never be noticed.
  if (!ChildWatchInstall() || pipe2(report, O_CLOEXEC) != 0 || pipe2(execError, O_CLOEXEC) != 0) {
    const int error = errno;
    ClosePair(report);
    ClosePair(execError);
    AbandonStart(ScanStartProblem(error));
    return;
  }
  // Other threads exist (GLib's, the size walker of an earlier run): all
  // that allocates is done here, before fork.
  const ScannerLaunch launch = PrepareVantorScanner(ScanListFile, ScanConfFile, option);
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    const int error = errno;
    ClosePair(report);
    ClosePair(execError);
    AbandonStart(ScanStartProblem(error));
    return;
  }
  if (pid == 0) RunChild(launch, report, execError, delay);

  ScannerPid = pid;
  // Only the child writes: once it is gone, the report reaches its end.
  close(report[1]);
  close(execError[1]);
  fcntl(execError[0], F_SETFL, O_NONBLOCK);
  if (ExecErrorFd >= 0) close(ExecErrorFd);  // a run whose end was never seen
  ExecErrorFd = execError[0];
  StartSizeWalker(ScanTargets);
  signal_set(SIGCHLD, handler_sigchild);
  ChildWatchPoke();  // a child that ended before the reaction was installed
  ReportChannelOpen(report[0]);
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
  // What is left in the pipe now was read above; a process the scanner
  // left behind may keep the write end open, but it is not the scanner.
  ReportChannelsClose();
  const int execError = TakeExecError();
  ReportStatusShow("");
  ResetDoneBytes();
  if (ProgressBar) gtk_widget_hide(ProgressBar);
  RemoveTempFiles();
  Cureing = false;
  SetStartTogglesSensitive(true);
  StartButtonSetLook(_("Start"), "gtk-media-play");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  if (StartButton1) gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), FALSE);
  if (execError != 0) ReportStatusShow(ScanStartProblem(execError));
}

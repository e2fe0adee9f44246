#include "scan/ScanRun.h"

#include <fcntl.h>
#include <glib/gi18n-lib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "config/InstallPaths.h"
#include "config/Installation.h"
#include "report/ReportLine.h"
#include "report/ReportParser.h"
#include "results/ResultActions.h"
#include "scan/ScanControl.h"
#include "scan/ScanRunView.h"
#include "targets/RealPath.h"
#include "widgets/Shell.h"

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
// The run's sizes are a few thousand names away at most; a file system
// that does not answer must not keep the window waiting, though.
constexpr std::chrono::microseconds kSettleAtEnd = std::chrono::seconds(2);
// What the report pipe holds: a scanner that writes while the window draws,
// resizes or lets lines gather need not wait for it, even when a busy host
// keeps the window from its turn for a while. 1 MiB is what the system
// grants a process that is not privileged, about a tenth of a second of a
// fast scanner's report.
constexpr int kReportPipeBytes = 1024 * 1024;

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

}  // namespace

ScanRun::ScanRun() : progress_(ReportedObjectSize) {}

ScanRun& TheScanRun() {
  static ScanRun run;
  return run;
}

void ScanRun::AddListener(ScanRunListener* listener) {
  listeners_.push_back(listener);
}

void ScanRun::RemoveListener(ScanRunListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void ScanRun::TellEnded(RunEnding ending, const std::string& problem) {
  current_.ended = std::chrono::system_clock::now();
  current_.ending = ending;
  current_.problem = problem;
  current_.counts = report_.Counts();
  // A listener may add or remove listeners: it hears this run's end all
  // the same, and the next run's start goes to the new list.
  const std::vector<ScanRunListener*> listeners = listeners_;
  for (ScanRunListener* listener : listeners) listener->RunEnded(current_);
}

void ScanRun::MarkCureRun() {
  Cureing = true;
}

void ScanRun::RemoveTempFiles() {
  if (!ScanListFile.empty()) unlink(ScanListFile.c_str());
  ScanListFile.clear();
  if (!ScanConfFile.empty()) unlink(ScanConfFile.c_str());
  ScanConfFile.clear();
}

// A run that cannot be started leaves nothing behind: no descriptor, no
// file, no running look; the status bar says why.
void ScanRun::AbandonStart(const std::string& problem) {
  RemoveTempFiles();
  ScanTargets.clear();
  Cureing = false;
  if (view_) {
    view_->HideProgress();
    view_->SetStartActive(false);  // runs the stop path, which finds no scanner
  }
  ShowStatus(problem);
  TellEnded(RunEnding::FailedToStart, problem);
}

// Why the scanner could not be started, as the child told it; 0 when it
// started (or nothing was told).
int ScanRun::TakeExecError() {
  if (execErrorFd_ < 0) return 0;
  int error = 0;
  ssize_t n;
  while ((n = read(execErrorFd_, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(execErrorFd_);
  execErrorFd_ = -1;
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void ScanRun::Start(ListBuilder build) {
  std::string option;
  std::string problem;
  ScanTargets.clear();
  progress_.StopWalk();
  progress_.Done().Reset();
  report_.Begin();
  display_.Begin();
  build(ScanListFile, ScanConfFile, option, ScanTargets, &problem);

  if (ScanTargets.empty()) {
    RemoveTempFiles();
    Cureing = false;
    if (view_) view_->SetStartActive(false);  // runs the stop path, which finds no scanner
    if (!problem.empty()) ShowStatus(problem);
    return;
  }

  ++number_;
  current_ = RunSummary();
  current_.number = number_;
  current_.cure = Cureing;
  current_.targets = ScanTargets;
  current_.started = std::chrono::system_clock::now();
  stopAsked_ = false;
  if (view_) view_->ShowRunning();

  const long delayMs = TheInstallation().scannerStartDelayMs;
  const struct timespec delay = {delayMs / 1000, (delayMs % 1000) * 1000000};
  int report[2] = {-1, -1};
  int execError[2] = {-1, -1};
  // Without the watch the scanner's end would never be noticed.
  if (!childWatch_.Install() || pipe2(report, O_CLOEXEC) != 0 || pipe2(execError, O_CLOEXEC) != 0) {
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
  // A smaller pipe than asked for only makes the scanner wait more often.
  fcntl(report[0], F_SETPIPE_SZ, kReportPipeBytes);
  // Only the child writes: once it is gone, the report reaches its end.
  close(report[1]);
  close(execError[1]);
  fcntl(execError[0], F_SETFL, O_NONBLOCK);
  if (execErrorFd_ >= 0) close(execErrorFd_);  // a run whose end was never seen
  execErrorFd_ = execError[0];
  progress_.StartWalk(ScanTargets);
  signal_set(SIGCHLD, handler_sigchild);
  childWatch_.Poke();  // a child that ended before the reaction was installed
  channel_.Open(report[0]);
  const std::vector<ScanRunListener*> listeners = listeners_;
  for (ScanRunListener* listener : listeners) listener->RunStarted(current_);
}

void ScanRun::Stop() {
  if (ScannerPid != 0) {
    stopAsked_ = true;
    if (view_) view_->SetStartSensitive(false);
    kill(ScannerPid, SIGUSR1);
    const gint64 deadline = g_get_monotonic_time() + kStopGraceMicros;
    bool ended = ChildHasEnded(ScannerPid);
    while (!ended && g_get_monotonic_time() < deadline) {
      // A scanner that honours the request still writes its last lines:
      // with the pipe full and nobody reading it would wait for the kill.
      channel_.Drain(kStopDrainBytes, kStopDrainMicros);
      g_usleep(5000);
      ended = ChildHasEnded(ScannerPid);
    }
    // The end-of-run reset reaps it; until then the toggles stay insensitive.
    if (!ended) kill(ScannerPid, SIGKILL);
  }
  if (view_) view_->ShowStopped();
}

void ScanRun::Ended() {
  // The scanner is gone, so its pipe holds all it had left to say.
  channel_.Drain();
  progress_.StopWalk();
  int status = 0;
  while (waitpid(ScannerPid, &status, 0) < 0 && errno == EINTR) {
  }
  ScannerPid = 0;
  current_.scannerStatus = status;
  // What is left in the pipe now was read above; a process the scanner
  // left behind may keep the write end open, but it is not the scanner.
  channel_.Close();
  const int execError = TakeExecError();
  progress_.Done().Reset();
  if (view_) view_->HideProgress();
  RemoveTempFiles();
  Cureing = false;
  if (view_) {
    view_->SetStartSensitive(true);
    view_->ShowStopped();
    view_->SetStartActive(false);
  }
  if (execError != 0) {
    const std::string problem = ScanStartProblem(execError);
    ShowStatus(problem);
    TellEnded(RunEnding::FailedToStart, problem);
    return;
  }
  TellEnded(stopAsked_ ? RunEnding::Stopped : RunEnding::Finished, std::string());
  ShowStatus(RunEndText(current_));
}

void ScanRun::TakeReport(const char* data, std::size_t length) {
  report_.Write(data, length);
  progress_.Accounting().HandOff();
}

void ScanRun::ReportEnded() {
  report_.EndOfStream();
  progress_.Accounting().Settle(kSettleAtEnd);
  display_.ShowLastProgress(view_, progress_, report_.Counts());
}

// Hands the run's last word to the window: the latest status text, and the
// echo lines to whoever reads standard output.
void ScanRun::ReadFinished() {
  display_.FlushStatus(view_);
  std::fflush(stdout);
}

void ScanRun::Reset() {
  channel_.Close();
  progress_.StopWalk();
  progress_.Accounting().Stop();
  progress_.Done().Reset();
  report_.Begin();
  display_.Begin();
  RemoveTempFiles();
  ScanTargets.clear();
  Cureing = false;
  if (execErrorFd_ >= 0) close(execErrorFd_);
  execErrorFd_ = -1;
  current_ = RunSummary();
  stopAsked_ = false;
}

void ScanRun::LineTaken() {
  display_.LineTaken(view_, progress_, report_.Counts());
}

void ScanRun::TopLevelNamed(std::string_view pathPart) {
  const bool relative = pathPart.empty() || pathPart[0] != '/';
  progress_.Accounting().Queue(relative ? std::string_view(paths::WorkDir) : std::string_view(),
                               pathPart);
}

void ScanRun::ObjectShown(std::string_view shownPath) {
  display_.NoteObject(view_, shownPath);
}

extern "C" int ParserWrite(const char* data, int length) {
  if (length <= 0 || !data) return 0;
  TheScanRun().TakeReport(data, static_cast<std::size_t>(length));
  return 0;
}

void AddFilesSize(unsigned long size) {
  TheScanRun().RunProgress().Done().Add(size);
}

bool Fraction() {
  return TheScanRun().RunProgress().Fraction();
}

double Progress() {
  return TheScanRun().RunProgress().Progress();
}

void GetT(unsigned long long& total, unsigned long long& done) {
  TheScanRun().RunProgress().GetT(total, done);
}

void ScanRunEnded() {
  TheScanRun().Ended();
}

#include "cli/ScanCommand.h"

#include <fcntl.h>
#include <glib/gi18n-lib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/ScanNotice.h"
#include "cli/ScanOptions.h"
#include "cli/TerminalView.h"
#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "config/OwnedText.h"
#include "config/ProgramSettings.h"
#include "history/Escape.h"
#include "history/RunFindings.h"
#include "history/RunRecorder.h"
#include "results/ResultActions.h"
#include "results/ResultIndex.h"
#include "results/ResultTree.h"
#include "scan/ScanControl.h"
#include "scan/ScanRun.h"
#include "widgets/Shell.h"
#include "workspace/PrivateBase.h"
#include "workspace/VtFileStruct.h"

namespace scancommand {

namespace {

constexpr char kProgram[] = "vantor-scan";

// The targets of the run to come, for the list builder (a plain function,
// as the run's owner takes it).
std::deque<std::string> CommandTargets;

void BuildScanList(std::string& listFile, std::string& confFile, std::string& option,
                   std::deque<std::string>& targets, std::string* problem) {
  PrepareScanListOf(CommandTargets, listFile, confFile, option, targets, problem);
}

void BuildCureList(std::string& listFile, std::string& confFile, std::string& option,
                   std::deque<std::string>& targets, std::string* problem) {
  PrepareCureListOf(GTK_TREE_MODEL(ResultStore), listFile, confFile, option, targets, problem);
}

std::string Owned(gchar* text) {
  const OwnedText owned(text);
  return owned ? owned.get() : std::string();
}

// Standard output belongs to the command's findings and summary. The
// report reader echoes every report line there for whoever started the
// window from a terminal; here those lines go nowhere, and the command
// writes to a copy of the descriptor it was given.
class Output {
 public:
  Output() {
    std::fflush(stdout);
    fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
    stream_ = fd_ >= 0 ? fdopen(fd_, "w") : nullptr;
  }
  ~Output() {
    std::fflush(stdout);
    if (stream_) {
      std::fflush(stream_);
      dup2(fd_, STDOUT_FILENO);
      std::fclose(stream_);
    }
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  int fd() const { return fd_; }
  void Write(const std::string& text) {
    if (!stream_) return;
    std::fwrite(text.data(), 1, text.size(), stream_);
    std::fflush(stream_);
  }

 private:
  int fd_ = -1;
  FILE* stream_ = nullptr;
};

// For as long as it lives, the standard error the scanner is started with
// is /dev/null. The scanner says all it has to say in its report; what
// the child writes there besides (its own command line, for a window
// started from a terminal) is no finding and no summary.
class ChildErrorsHidden {
 public:
  ChildErrorsHidden() {
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0) {
      if (null >= 0) close(null);
      return;
    }
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~ChildErrorsHidden() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  ChildErrorsHidden(const ChildErrorsHidden&) = delete;
  ChildErrorsHidden& operator=(const ChildErrorsHidden&) = delete;

 private:
  int saved_ = -1;
};

// Hears the end of each run, and of the command's interruption.
class CommandRun : public ScanRunListener {
 public:
  CommandRun() : loop_(g_main_loop_new(nullptr, FALSE)) {}
  ~CommandRun() override { g_main_loop_unref(loop_); }
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

  void RunEnded(const RunSummary& run) override {
    ended_ = true;
    summary_ = run;
    g_main_loop_quit(loop_);
  }

  // Starts a run with `build` and waits for its end. False when it did
  // not start at all (no target, a list that could not be written); then
  // `problem` says why.
  bool Run(ScanRun::ListBuilder build, TerminalView& view, std::string* problem) {
    ended_ = false;
    const unsigned before = TheScanRun().Number();
    {
      ChildErrorsHidden hidden;
      TheScanRun().Start(build);
    }
    if (TheScanRun().Number() == before) {
      *problem = view.LastStatus();
      return false;
    }
    if (!ended_) g_main_loop_run(loop_);
    return true;
  }

  const RunSummary& Summary() const { return summary_; }
  bool interrupted = false;

 private:
  GMainLoop* loop_;
  bool ended_ = false;
  RunSummary summary_;
};

// The interrupts, told to the main loop through a pipe. GLib's own signal
// sources hear of a signal through its worker thread, later than the end
// of a scanner that the same Ctrl-C ended: the run would pass as finished.
// Here the byte is in the pipe before the scanner's end can be noticed
// (the terminal signals the whole process group at once, and SIGINT is
// delivered before SIGCHLD), and the watch has a higher priority than the
// child's.
int StopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 's';
  if (write(StopPipe[1], &byte, 1) < 0) {
    // A full pipe holds a stop request already.
  }
  errno = saved;
}

gboolean OnStopAsked(GIOChannel*, GIOCondition, gpointer data) {
  char bytes[16];
  while (read(StopPipe[0], bytes, sizeof bytes) > 0) {
  }
  auto* run = static_cast<CommandRun*>(data);
  run->interrupted = true;
  // As Stop in the window: the scanner is asked to end, and killed when it
  // does not; its end then comes through the run's normal end.
  if (ScannerPid != 0) TheScanRun().Stop();
  return TRUE;
}

// Catches SIGINT and SIGTERM for as long as it lives.
class StopSignals {
 public:
  explicit StopSignals(CommandRun* run) {
    if (pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    GIOChannel* channel = g_io_channel_unix_new(StopPipe[0]);
    watch_ = g_io_add_watch_full(channel, G_PRIORITY_HIGH, G_IO_IN, OnStopAsked, run, nullptr);
    g_io_channel_unref(channel);
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~StopSignals() {
    if (!watch_) return;
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    g_source_remove(watch_);
    close(StopPipe[0]);
    close(StopPipe[1]);
    StopPipe[0] = StopPipe[1] = -1;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  guint watch_ = 0;
  struct sigaction oldInt_ = {};
  struct sigaction oldTerm_ = {};
};

void PrintFindings(Output& out, const std::vector<history::Finding>& rows, int level) {
  for (const history::Finding& row : rows) {
    // Names and statuses escaped: a name may hold anything, also bytes that
    // a terminal takes as commands.
    out.Write(std::string(2 * level, ' ') + history::EscapeBytes(row.name) + ": " +
              history::EscapeBytes(row.status) + "\n");
    PrintFindings(out, row.nested, level + 1);
  }
}

// A run that never got to its scanner, in the history all the same: a
// scheduled scan that could not run is worth seeing there.
void RecordNotStarted(const std::deque<std::string>& targets, bool cure,
                      const std::string& problem) {
  RunSummary summary;
  summary.cure = cure;
  summary.targets = targets;
  summary.started = summary.ended = std::chrono::system_clock::now();
  summary.ending = RunEnding::FailedToStart;
  summary.problem = problem;
  history::RunRecorder& recorder = history::TheRunRecorder();
  recorder.Record(history::RecordOf(summary, recorder.Origin()));
}

void TellRecordProblem() {
  const history::RunRecorder& recorder = history::TheRunRecorder();
  if (!recorder.LastId().empty()) return;
  std::fprintf(stderr, _("%s: the run could not be recorded in the history: %s\n"), kProgram,
               recorder.LastError().c_str());
}

}  // namespace

std::deque<std::string> SavedTargets(const ConfHolder& conf, const ProgramSettings& settings) {
  static const std::string kWorkDir = paths::WorkDir;
  std::deque<std::string> targets;
  for (std::string entry : conf.GetValueV("GUI_DefaultPaths")) {
    if (entry.compare(0, kWorkDir.size(), kWorkDir) == 0) entry.erase(0, kWorkDir.size());
    targets.push_back(entry);
  }
  for (const std::string& added : settings.Get(ProgramKeys::kAddedTargets)) {
    if (std::find(targets.begin(), targets.end(), added) == targets.end()) targets.push_back(added);
  }
  const std::vector<std::string> removed = settings.Get(ProgramKeys::kRemovedTargets);
  const std::vector<std::string> unticked = settings.Get(ProgramKeys::kUntickedTargets);
  std::deque<std::string> ticked;
  for (const std::string& target : targets) {
    if (std::find(removed.begin(), removed.end(), target) != removed.end()) continue;
    if (std::find(unticked.begin(), unticked.end(), target) != unticked.end()) continue;
    ticked.push_back(target);
  }
  return ticked;
}

int VantorScanMain(int argc, char** argv) {
  GetTextInit();
  const std::string cwd = Owned(g_get_current_dir());
  const ScanOptions options = ParseScanOptions(argc, argv, cwd);
  if (options.exit) {
    std::fputs(options.output.c_str(), stdout);
    std::fputs(options.error.c_str(), stderr);
    return options.exitStatus;
  }
  for (const std::string& path : options.missing)
    std::fprintf(stderr, _("%s: %s: no such file or folder\n"), kProgram,
                 Owned(g_filename_display_name(path.c_str())).c_str());
  if (options.paths.empty() && !options.missing.empty()) return kExitCouldNotRun;

  // As the window: a per-user folder that someone else controls would
  // hand them the settings, and with them the commands that are run.
  const std::string base = getMainConf().GetValueS("GUI_GUIBaseDir");
  int baseError = 0;
  const workspace::BaseFault fault = workspace::CheckPerUserBase(base, &baseError);
  if (fault != workspace::BaseFault::kNone) {
    std::fprintf(stderr, _("%s: HOME is not set, and %s cannot hold your settings: %s.\n"),
                 kProgram, base.c_str(), workspace::BaseFaultReason(fault, baseError));
    return kExitCouldNotRun;
  }
  Output out;
  // Relative names in the report are taken under the working directory,
  // as the window takes them.
  const int moved = chdir(paths::WorkDir);
  static_cast<void>(moved);
  getMainConf().SetAllVariablesFromIniFile(nullptr);
  VtFileStruct::MakeMyDirStruct();

  CommandTargets.clear();
  if (options.paths.empty())
    CommandTargets = SavedTargets(getMainConf(), TheProgramSettings());
  else
    CommandTargets.assign(options.paths.begin(), options.paths.end());

  // The window's own results model, without a window.
  ResultStore = ResultModelNew();
  TheResultIndex().Clearing();
  TerminalView view(out.fd(), !options.quiet);
  CommandRun command;
  history::RunRecorder& recorder = history::TheRunRecorder();
  recorder.SetOrigin(options.scheduled ? history::RunOrigin::Scheduled
                                       : history::RunOrigin::Command);
  ScanRun& runs = TheScanRun();
  runs.SetView(&view);
  runs.AddListener(&recorder);
  runs.AddListener(&command);
  const StopSignals signals(&command);

  int status = kExitCouldNotRun;
  std::string problem;
  if (CommandTargets.empty()) {
    problem = _("There is nothing to scan: no path was given and no target is saved.");
    RecordNotStarted(CommandTargets, false, problem);
    TellRecordProblem();
  } else if (!command.Run(BuildScanList, view, &problem)) {
    RecordNotStarted(CommandTargets, false, problem);
    TellRecordProblem();
  } else {
    TellRecordProblem();
    const RunSummary scan = command.Summary();
    std::vector<std::string> ends{RunEndText(scan)};
    if (options.cure && scan.ending == RunEnding::Finished && scan.counts.detections > 0 &&
        !command.interrupted && !TheResultIndex().Empty()) {
      ChangeSelectionAllFiles(true);
      runs.MarkCureRun();
      std::string cureProblem;
      if (command.Run(BuildCureList, view, &cureProblem)) {
        TellRecordProblem();
        ends.push_back(RunEndText(command.Summary()));
      } else if (!cureProblem.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, cureProblem.c_str());
      }
    }
    if (scan.ending == RunEnding::FailedToStart) problem = scan.problem;
    if (!options.quiet && scan.ending != RunEnding::FailedToStart) {
      PrintFindings(out, history::FindingsOf(GTK_TREE_MODEL(ResultStore)), 0);
      for (const std::string& end : ends) out.Write(end + "\n");
    }
    if (scan.counts.detections > 0)
      status = kExitDetections;
    else if (scan.ending == RunEnding::Finished && !command.interrupted)
      status = kExitClean;
    if (options.notify && scan.counts.detections > 0) NotifyDetections(scan);
  }
  if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());

  runs.RemoveListener(&command);
  runs.RemoveListener(&recorder);
  runs.SetView(nullptr);
  recorder.Forget();
  TheResultIndex().Clearing();
  g_object_unref(ResultStore);
  ResultStore = nullptr;
  return status;
}

}  // namespace scancommand

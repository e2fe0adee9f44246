// The owner of scan runs: one run at a time of the external scanner over a
// list of targets, from the start to the end-of-run reset. It owns all a
// run is made of — the child and its start-error pipe, the report pipe and
// its watch, the child watch, the size walk and the accounting, the run's
// report with its parser state, and what the run shows — and it is the
// only writer of the run's globals (Cureing, ScannerPid, ScanListFile,
// ScanConfFile, ScanTargets). What the run shows goes to a view; the main
// window gives its own (app/).
#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "report/ReportReader.h"
#include "scan/ChildWatch.h"
#include "scan/Progress.h"
#include "scan/ReportChannel.h"
#include "scan/RunDisplay.h"
#include "scan/RunSummary.h"

class ScanRunView;

class ScanRun : private ReportObserver {
 public:
  // Builds a run's two temporary files and its targets, as PrepareScanList
  // and PrepareCureList do.
  using ListBuilder = void (*)(std::string& listFile, std::string& confFile, std::string& option,
                               std::deque<std::string>& targets, std::string* problem);

  ScanRun();
  ScanRun(const ScanRun&) = delete;
  ScanRun& operator=(const ScanRun&) = delete;

  // Where the run shows itself; null shows nothing.
  void SetView(ScanRunView* view) { view_ = view; }
  // Who hears of every run's start and end, in the order they were added.
  void AddListener(ScanRunListener* listener);
  void RemoveListener(ScanRunListener* listener);

  // The next start is a cure run (the Cure button, before it presses Start).
  void MarkCureRun();
  // Starts a run over the targets `build` finds: a normal scan or, after
  // MarkCureRun, a cure run. With no target, or when the run cannot start,
  // nothing runs and the controls go back (the status bar says why).
  void Start(ListBuilder build);
  // Asks the scanner to end: SIGUSR1, then SIGKILL when it has not ended
  // within 2 seconds. The reset follows once it has ended.
  void Stop();
  // The end-of-run reset: reaps the scanner, reads what its pipe still
  // holds, removes both temporary files and restores the controls. Runs on
  // the main loop once the recorded scanner has ended.
  void Ended();

  // Report bytes of the running scanner (the report channel, ParserWrite).
  void TakeReport(const char* data, std::size_t length);
  // The report stream has ended.
  void ReportEnded();
  // A read of the report has finished: the status bar and standard output
  // get what waits for them.
  void ReadFinished();

  // Replaces the status bar's text now.
  void ShowStatus(const std::string& text) { display_.ShowStatus(view_, text); }
  // Result rows are about to go (see ReportReader::ResultRowsRemoved).
  void ResultRowsRemoved(GtkTreeIter* top) { report_.ResultRowsRemoved(top); }

  // The number of the latest run that started; 0 before the first.
  unsigned Number() const { return number_; }
  // The run going on, or the last one; its counts so far.
  const RunSummary& Current() const { return current_; }
  const RunCounts& Counts() const { return report_.Counts(); }
  ScanProgress& RunProgress() { return progress_; }
  ReportChannel& Channel() { return channel_; }
  ChildWatch& Watch() { return childWatch_; }

  // Forgets everything of earlier runs, as at the program's start (between
  // test cases; no scanner may be running).
  void Reset();

 private:
  // ReportObserver
  void LineTaken() override;
  void TopLevelNamed(std::string_view pathPart) override;
  void ObjectShown(std::string_view shownPath) override;

  void RemoveTempFiles();
  void AbandonStart(const std::string& problem);
  int TakeExecError();
  void TellEnded(RunEnding ending, const std::string& problem);

  ScanRunView* view_ = nullptr;
  ScanProgress progress_;
  ReportReader report_{*this};
  ReportChannel channel_{*this};
  ChildWatch childWatch_{*this};
  RunDisplay display_;
  // The read end of the pipe on which the child reports a scanner that
  // could not be started (its errno); -1 while no run is recorded. The
  // write end is closed on a successful execv, so the reader finds the end
  // of the stream then.
  int execErrorFd_ = -1;
  unsigned number_ = 0;
  RunSummary current_;
  bool stopAsked_ = false;  // Stop was pressed during the current run
  std::vector<ScanRunListener*> listeners_;
};

// The program's one owner of scan runs.
ScanRun& TheScanRun();

// The current run's progress, by the names the rest of the program knows.
void AddFilesSize(unsigned long size);
bool Fraction();
double Progress();
void GetT(unsigned long long& total, unsigned long long& done);

// The end-of-run reset of the current run (TheScanRun().Ended()).
void ScanRunEnded();

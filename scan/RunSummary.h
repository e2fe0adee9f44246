// What a scan run was and how it ended, for whoever wants to know when a
// run starts and ends (the status bar's last line, the history, a desktop
// notification): the run's owner hands it to its listeners.
#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "report/ReportReader.h"

enum class RunEnding { Finished, Stopped, FailedToStart };

struct RunSummary {
  unsigned number = 0;  // counts the runs of this process, from 1
  bool cure = false;    // a cure run, not a scan
  std::deque<std::string> targets;
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point ended;  // set at the end
  RunEnding ending = RunEnding::Finished;
  std::string problem;  // why the run could not start
  RunCounts counts;
  // How the scanner ended, as waitpid tells it: exited with a status, or
  // ended by a signal (SIGKILL where it did not honour Stop). 0 when no
  // scanner ran.
  int scannerStatus = 0;
};

class ScanRunListener {
 public:
  virtual ~ScanRunListener() = default;
  // The scanner has been started.
  virtual void RunStarted(const RunSummary& run) { static_cast<void>(run); }
  // The run is over and its reset done: it finished, was stopped, or the
  // scanner could not be started.
  virtual void RunEnded(const RunSummary& run) { static_cast<void>(run); }
};

// The one line that says how a run ended: finished or stopped, objects
// checked, detections, objects not checked and the time taken.
std::string RunEndText(const RunSummary& run);

// A time span as the user reads it: "0:07", "12:34", "1:02:03".
std::string DurationText(std::chrono::seconds span);

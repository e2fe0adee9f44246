// One scan run's report as the window takes it: the bytes cut into lines,
// each line classified and acted on — the echo on standard output, rows
// for findings nested in their containers, status changes of rows, and the
// scanner's information settings. What a line means for the run's progress
// and status bar goes to the run's observer.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/LineAssembler.h"
#include "report/ReportLine.h"
#include "results/ResultTree.h"

// What a run's report said about its objects. An object is what a run of
// consecutive lines names at one depth; a member of an archive is an
// object of its own.
struct RunCounts {
  unsigned long checked = 0;     // objects scanned to a verdict
  unsigned long detections = 0;  // detection lines
  unsigned long notChecked = 0;  // objects that could not be read, unpacked or scanned
};

// The run's side of the report.
class ReportObserver {
 public:
  virtual ~ReportObserver() = default;
  // Lines were taken: once per piece of the report that completed one or
  // more lines, classified or not, after they were handled (the progress
  // bar moves). The window shows what a piece did once the piece is done,
  // so telling it per line would only do work that nobody sees.
  virtual void LineTaken() = 0;
  // A top-level object was named, the first line of a run of lines naming
  // it: its path as the report gives it.
  virtual void TopLevelNamed(std::string_view pathPart) = 0;
  // The object of the last result line of a piece of the report, as the
  // status bar shows it.
  virtual void ObjectShown(std::string_view shownPath) = 0;
};

class ReportReader {
 public:
  explicit ReportReader(ReportObserver& observer) : observer_(observer) {}
  ReportReader(const ReportReader&) = delete;
  ReportReader& operator=(const ReportReader&) = delete;

  // A new run: no unfinished line, no open container and no object named
  // yet, so that nothing of the run before is taken for this one's.
  void Begin();
  // Takes `length` report bytes and handles every line they complete.
  void Write(const char* data, std::size_t length);
  // The report has ended: an unfinished last line is handled as a line.
  void EndOfStream();
  // What the report has said so far in this run.
  const RunCounts& Counts() const { return counts_; }

  // Rows of the results are about to go: the top-level row at `top` and
  // everything under it, or every row when `top` is null. Open containers
  // whose rows go get new rows with the next finding inside them.
  void ResultRowsRemoved(GtkTreeIter* top);

 private:
  using Containers = std::list<TreeItem>;

  // One object's lines as they come: what it was found to be so far.
  struct Object {
    std::size_t depth = 0;
    std::string path;
    bool notChecked = false;
    bool passedOver = false;
    bool verdict = false;
    // Its detections, worst first, and the row that shows them.
    std::vector<std::pair<int, std::string>> detections;
    GtkTreeIter row = GtkTreeIter();
    bool hasRow = false;

    // The next object, in the same storage: nearly every line names one.
    void Restart(std::size_t nextDepth, std::string_view nextPath) {
      depth = nextDepth;
      path.assign(nextPath);
      notChecked = passedOver = verdict = false;
      detections.clear();
      row = GtkTreeIter();
      hasRow = false;
    }
  };

  void HandleLine(std::string_view line);
  void PieceDone();
  void Echo(const LineView& view);
  void FlushEcho();
  // `rank`: the line's detection rank (DetectionRank), negative for none.
  void CountObject(const LineView& view, int rank);
  void FinishObject();
  void ShowFinding(const std::string& path, const std::string& verdict, int rank);
  void AccountSize(std::string_view pathPart);
  void CloseDeeperContainers(std::size_t depth);
  void OpenContainer(const std::string& path, const std::string& verdict);
  void ShowObject(const std::string& path, const std::string& verdict, GtkTreeIter* iter);
  Containers::iterator Before(Containers::iterator it);

  ReportObserver& observer_;
  LineAssembler pending_;                               // bytes not yet ended by a newline
  std::string lastTopPath_;                             // the top-level object the last lines named
  Containers containers_;                               // outermost first
  Containers::iterator top_ = containers_.end();        // the innermost open container
  Containers::iterator lastShown_ = containers_.end();  // the deepest one with a row
  LineView view_;                                       // reused for every line
  Object object_;                                       // the object the last lines named
  bool inObject_ = false;
  RunCounts counts_;
  // The echo of the lines handled, not yet written.
  std::unique_ptr<char[]> echo_;
  std::size_t echoSize_ = 0;
  std::size_t echoCapacity_ = 0;
  // This piece's lines so far: whether any came, and the last result
  // line's object (a view into the piece).
  bool linesTaken_ = false;
  bool objectShown_ = false;
  std::string_view shownPath_;
};

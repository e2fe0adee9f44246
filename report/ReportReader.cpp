#include "report/ReportReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/ConfHolder.h"
#include "report/ReportParser.h"
#include "results/ResultIndex.h"
#include "targets/RealPath.h"
#include "widgets/DisplayText.h"

namespace {

// A name that ends in white space is taken whole where such an object is
// known: on disk (a relative name against the working directory, as
// everywhere) or in the results, whose file may be gone by now.
bool ObjectKnown(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 || FindResult(path);
}

void StoreInformation(const LineView& view) {
  const parseType& codes = view.match.row->codes;
  const std::string value(view.value);
  if (codes.has(TOTAL_VIRUS_RECORDS))
    getMainConf().SetValueI("TotalVirusRecord", std::atoi(value.c_str()));
  else if (codes.has(ENGINE_VERSION))
    getMainConf().SetValueS("EngineVersion", value);
  else if (codes.has(SHELL_VERSION))
    getMainConf().SetValueS("ShellVersion", value);
}

}  // namespace

void ReportReader::Begin() {
  std::string unfinished;
  pending_.TakeUnfinished(unfinished);
  lastTopPath_.clear();
  object_ = Object();
  inObject_ = false;
  counts_ = RunCounts();
  linesTaken_ = objectShown_ = false;
  shownPath_ = std::string_view();
  containers_.clear();
  top_ = containers_.end();
  lastShown_ = containers_.end();
}

void ReportReader::Write(const char* data, std::size_t length) {
  pending_.Write(
      data, length, [this](std::string_view line) { HandleLine(line); }, [this] { PieceDone(); });
  FlushEcho();
}

void ReportReader::EndOfStream() {
  std::string last;
  if (pending_.TakeUnfinished(last)) {
    HandleLine(last);
    PieceDone();
  }
  FinishObject();
  FlushEcho();
}

void ReportReader::PieceDone() {
  if (!linesTaken_) return;
  if (objectShown_) observer_.ObjectShown(shownPath_);
  observer_.LineTaken();
  linesTaken_ = objectShown_ = false;
  shownPath_ = std::string_view();
}

// The echo of the lines of one piece of the report goes out in one write:
// three calls into stdio per line cost more than the line's classification.
void ReportReader::Echo(const LineView& view) {
  const std::size_t length = view.pathPart.size() + 3 + view.verdict.size() + 1;
  if (echoSize_ + length > echoCapacity_) {
    const std::size_t capacity = std::max(2 * echoCapacity_, echoSize_ + length + 4096);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (echoSize_) std::memcpy(grown.get(), echo_.get(), echoSize_);
    echo_ = std::move(grown);
    echoCapacity_ = capacity;
  }
  char* out = echo_.get() + echoSize_;
  std::memcpy(out, view.pathPart.data(), view.pathPart.size());
  out += view.pathPart.size();
  std::memcpy(out, " : ", 3);
  out += 3;
  std::memcpy(out, view.verdict.data(), view.verdict.size());
  out[view.verdict.size()] = '\n';
  echoSize_ += length;
}

void ReportReader::FlushEcho() {
  if (echoSize_ == 0) return;
  std::fwrite(echo_.get(), 1, echoSize_, stdout);
  echoSize_ = 0;
}

// Rows of open containers that the result actions remove must not be used
// as parents any more; the next finding gives its containers new rows.
void ReportReader::ResultRowsRemoved(GtkTreeIter* top) {
  // The row of the last object may be among them; its next detection then
  // gets a row of its own.
  object_.hasRow = false;
  if (containers_.empty()) return;
  if (top && containers_.front().iter.user_data != top->user_data) return;
  for (TreeItem& item : containers_) item.iter = GtkTreeIter();
  lastShown_ = containers_.end();
}

ReportReader::Containers::iterator ReportReader::Before(Containers::iterator it) {
  return it == containers_.begin() ? containers_.end() : std::prev(it);
}

// Accounts a top-level object's size once per run of lines naming it.
void ReportReader::AccountSize(std::string_view pathPart) {
  if (pathPart == lastTopPath_) return;
  lastTopPath_.assign(pathPart);
  observer_.TopLevelNamed(pathPart);
}

void ReportReader::CloseDeeperContainers(std::size_t depth) {
  while (containers_.size() > depth) {
    auto last = std::prev(containers_.end());
    auto before = Before(last);
    if (lastShown_ == last) lastShown_ = before;
    containers_.erase(last);
    top_ = before;
  }
}

void ReportReader::OpenContainer(const std::string& path, const std::string& verdict) {
  const bool wasEmpty = containers_.empty();
  containers_.emplace_back(path, verdict);
  if (wasEmpty) lastShown_ = containers_.end();
  top_ = std::prev(containers_.end());
}

void ReportReader::ShowObject(const std::string& path, const std::string& verdict,
                              GtkTreeIter* iter) {
  if (containers_.empty()) {
    AddItem(ResultStore, iter, nullptr, path, verdict, false);
    return;
  }
  if (lastShown_ != top_) {
    if (lastShown_ == containers_.end()) {
      lastShown_ = containers_.begin();
      AddItem(ResultStore, &lastShown_->iter, nullptr, lastShown_->path, lastShown_->status, false);
    }
    while (lastShown_ != top_) {
      auto parent = lastShown_++;
      AddItem(ResultStore, &lastShown_->iter, &parent->iter, lastShown_->path, lastShown_->status,
              true);
    }
  }
  AddItem(ResultStore, iter, &lastShown_->iter, path, verdict, true);
}

// A finding of the object the last lines named. Another detection of an
// object that shows one already joins it in its row, the worst first, so
// that a later finding never hides an earlier one.
void ReportReader::ShowFinding(const std::string& path, const std::string& verdict, int rank) {
  auto& found = object_.detections;
  const bool seen = !found.empty() && (object_.depth == 0 || object_.hasRow);
  auto place =
      std::find_if(found.begin(), found.end(),
                   [rank](const std::pair<int, std::string>& d) { return d.first < rank; });
  found.insert(place, {rank, verdict});
  if (!seen) {
    GtkTreeIter iter = GtkTreeIter();
    ShowObject(path, verdict, &iter);
    object_.row = iter;
    object_.hasRow = iter.stamp != 0 || iter.user_data != nullptr;
    return;
  }
  std::string joined;
  for (const auto& detection : found) {
    if (!joined.empty()) joined += "; ";
    joined += detection.second;
  }
  if (object_.depth == 0) {
    // A top-level object's rows are found by its name, as AddItem finds them.
    GtkTreeIter iter = GtkTreeIter();
    AddItem(ResultStore, &iter, nullptr, path, joined, false);
  } else if (!Cureing) {
    ResultModelSetStatus(ResultStore, &object_.row, DisplayText(joined).c_str());
  }
}

void ReportReader::CountObject(const LineView& view, int rank) {
  if (!inObject_ || view.depth != object_.depth || view.path != object_.path) {
    FinishObject();
    object_.Restart(view.depth, view.path);
    inObject_ = true;
  }
  const PhraseRow& row = *view.match.row;
  if (CouldNotCheck(row))
    object_.notChecked = true;
  else if (PassedOver(row))
    object_.passedOver = true;
  else
    object_.verdict = true;
  if (rank >= 0) ++counts_.detections;
}

void ReportReader::FinishObject() {
  if (!inObject_) return;
  inObject_ = false;
  if (object_.notChecked)
    ++counts_.notChecked;
  else if (object_.verdict)
    ++counts_.checked;
}

void ReportReader::HandleLine(std::string_view line) {
  linesTaken_ = true;
  // A report written with CR-LF line ends: the verdict ends the line, so
  // its carriage return belongs to no name.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  LineView& view = view_;
  AnalyseLine(line, Cureing, view, ObjectKnown);
  if (!view.match.row) return;
  if (view.info()) {
    StoreInformation(view);
    return;
  }
  const parseType& codes = view.match.row->codes;
  const int rank = DetectionRank(codes);
  Echo(view);
  CountObject(view, rank);
  if (view.depth == 0) AccountSize(view.pathPart);
  CloseDeeperContainers(view.depth);
  objectShown_ = true;
  shownPath_ = view.shownPath;

  if (view.statusRule != 0 || codes.has(ARCHIVE) || rank >= 0) {
    const std::string path(view.path);
    const std::string verdict(view.verdict);
    if (view.depth == 0 && (codes.has(DELETED) || codes.has(RENAMED)))
      TheResultIndex().MarkGone(RealPath(path));
    if (view.statusRule == 8)
      ChangeResult(path, verdict + " : incurable");
    else if (view.statusRule != 0)
      ChangeResult(path, verdict);
    if (codes.has(ARCHIVE))
      OpenContainer(path, verdict);
    else if (rank >= 0)
      ShowFinding(path, verdict, rank);
  }
}

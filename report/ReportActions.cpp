// What each report line does in the window: progress, echo, status bar,
// size accounting, status changes, rows for findings with their containers,
// and the scanner information settings.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>

#include "app/InstallPaths.h"
#include "app/Shell.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "report/LineAssembler.h"
#include "report/ReportLine.h"
#include "report/ReportParser.h"
#include "report/ReportStatus.h"
#include "results/ResultText.h"
#include "results/ResultTree.h"
#include "scan/Progress.h"
#include "scan/ScanControl.h"
#include "scan/SizeAccounting.h"
#include "targets/RealPath.h"

namespace {

// Report bytes not yet ended by a newline, kept from read to read.
LineAssembler ReportPending;

// Parser state, kept from line to line and from run to run.
std::string LastTopPath;
std::list<TreeItem> ContainerStack;  // outermost first
std::list<TreeItem>::iterator StackTop = ContainerStack.end();
std::list<TreeItem>::iterator LastShown = ContainerStack.end();

LineView View;  // reused for every line

// The status bar: the latest line's object, shown at most every 50 ms.
constexpr gint64 kStatusEveryMicros = 50 * 1000;
std::string StatusPath;
bool StatusWaiting = false;
gint64 StatusShownAt = 0;

std::list<TreeItem>::iterator Before(std::list<TreeItem>::iterator it) {
  return it == ContainerStack.begin() ? ContainerStack.end() : std::prev(it);
}

// Rows of open containers that the result actions remove must not be used
// as parents any more; the next finding gives its containers new rows.
void ContainerRowsRemoved(GtkTreeIter* top) {
  if (ContainerStack.empty()) return;
  if (top && ContainerStack.front().iter.user_data != top->user_data) return;
  for (TreeItem& item : ContainerStack) item.iter = GtkTreeIter();
  LastShown = ContainerStack.end();
}

struct HookContainers {
  HookContainers() { SetResultRowsRemovedHook(ContainerRowsRemoved); }
} hookContainers;

// A name that ends in white space is taken whole where such an object is
// known: on disk (a relative name against the working directory, as
// everywhere) or in the results, whose file may be gone by now.
bool ObjectKnown(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 || FindResult(path);
}

struct HookObjects {
  HookObjects() { SetObjectProbe(ObjectKnown); }
} hookObjects;

// The bar is redrawn only when a line moves it visibly: by a pixel of any
// bar, or one pulse step in a while. Per line it would cost more than the
// line itself.
constexpr double kFractionStep = 0.001;
constexpr gint64 kPulseEveryMicros = 20 * 1000;
double ShownFraction = -1.0;  // what the bar shows; below 0 while it pulses
gint64 PulsedAt = 0;

void ShowFraction(double fraction) {
  ShownFraction = fraction;
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(ProgressBar), fraction);
}

void UpdateProgressBar() {
  if (!ProgressBar) return;
  if (Fraction()) {
    const double fraction = Progress();
    if (ShownFraction < 0 || std::fabs(fraction - ShownFraction) >= kFractionStep)
      ShowFraction(fraction);
    return;
  }
  const gint64 now = g_get_monotonic_time();
  if (ShownFraction < 0 && now - PulsedAt < kPulseEveryMicros) return;
  ShownFraction = -1.0;
  PulsedAt = now;
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(ProgressBar));
}

// At the report's end the bar shows where the run ended, whatever the
// steps above held back.
void ShowLastProgress() {
  if (ProgressBar && Fraction()) ShowFraction(Progress());
}

void Echo(const LineView& view) {
  std::fwrite(view.pathPart.data(), 1, view.pathPart.size(), stdout);
  std::fwrite(" : ", 1, 3, stdout);
  std::fwrite(view.verdict.data(), 1, view.verdict.size(), stdout);
  std::fputc('\n', stdout);
}

bool SizeOf(const std::string& name, unsigned long& size) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  size = static_cast<unsigned long>(st.st_size);
  return true;
}

// The size of a reported object, on the accounting thread. The name as
// reported nearly always exists; the canonical name helps only where it
// does not.
bool ReportedSize(const std::string& name, unsigned long& size) {
  std::string trimmed = name;
  TrimTrailingNonGraphic(trimmed);
  if (SizeOf(trimmed, size)) return true;
  std::string canonical = RealPath(name);
  TrimTrailingNonGraphic(canonical);
  return SizeOf(canonical, size);
}

struct HookSizes {
  HookSizes() { SetSizeProbe(ReportedSize); }
} hookSizes;

// Accounts a top-level object's size once per run of lines naming it.
void AccountSize(std::string_view pathPart) {
  if (pathPart == LastTopPath) return;
  LastTopPath.assign(pathPart);
  std::string name;
  if (pathPart.empty() || pathPart[0] != '/') name = paths::WorkDir;
  name += pathPart;
  AccountSizeLater(std::move(name));
}

void CloseDeeperContainers(std::size_t depth) {
  while (ContainerStack.size() > depth) {
    auto last = std::prev(ContainerStack.end());
    auto before = Before(last);
    if (LastShown == last) LastShown = before;
    ContainerStack.erase(last);
    StackTop = before;
  }
}

void NoteStatus(std::string_view shownPath) {
  StatusPath.assign(shownPath);
  StatusWaiting = true;
  if (g_get_monotonic_time() - StatusShownAt >= kStatusEveryMicros) ReportStatusFlush();
}

void OpenContainer(const std::string& path, const std::string& verdict) {
  const bool wasEmpty = ContainerStack.empty();
  ContainerStack.emplace_back(path, verdict);
  if (wasEmpty) LastShown = ContainerStack.end();
  StackTop = std::prev(ContainerStack.end());
}

void ShowObject(const std::string& path, const std::string& verdict) {
  GtkTreeIter iter = GtkTreeIter();
  if (ContainerStack.empty()) {
    AddItem(ResultStore, &iter, nullptr, path, verdict, false);
    return;
  }
  if (LastShown != StackTop) {
    if (LastShown == ContainerStack.end()) {
      LastShown = ContainerStack.begin();
      AddItem(ResultStore, &LastShown->iter, nullptr, LastShown->path, LastShown->status, false);
    }
    while (LastShown != StackTop) {
      auto parent = LastShown++;
      AddItem(ResultStore, &LastShown->iter, &parent->iter, LastShown->path, LastShown->status,
              true);
    }
  }
  AddItem(ResultStore, &iter, &LastShown->iter, path, verdict, true);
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

void HandleLine(std::string_view line) {
  UpdateProgressBar();
  LineView& view = View;
  AnalyseLine(line, Cureing, view);
  if (!view.match.row) return;
  if (view.info()) {
    StoreInformation(view);
    return;
  }
  Echo(view);
  if (view.depth == 0) AccountSize(view.pathPart);
  CloseDeeperContainers(view.depth);
  NoteStatus(view.shownPath);

  const parseType& codes = view.match.row->codes;
  if (view.statusRule != 0 || codes.has(ARCHIVE) || codes.has(INF_FILE) ||
      codes.has(PROB_INF_FILE) || codes.has(ADWARE)) {
    const std::string path(view.path);
    const std::string verdict(view.verdict);
    if (view.statusRule == 8)
      ChangeResult(path, verdict + " : incurable");
    else if (view.statusRule != 0)
      ChangeResult(path, verdict);
    if (codes.has(ARCHIVE))
      OpenContainer(path, verdict);
    else if (codes.has(INF_FILE) || codes.has(PROB_INF_FILE) || codes.has(ADWARE))
      ShowObject(path, verdict);
  }
}

}  // namespace

extern "C" int ParserWrite(const char* data, int length) {
  if (length <= 0 || !data) return 0;
  ReportPending.Write(data, static_cast<std::size_t>(length), HandleLine);
  SizeAccountingHandOff();
  return 0;
}

void ReportEndOfStream() {
  std::string last;
  if (ReportPending.TakeUnfinished(last)) HandleLine(last);
  // The run's sizes are a few thousand names away at most; a file system
  // that does not answer must not keep the window waiting, though.
  SizeAccountingSettle(2 * G_USEC_PER_SEC);
  ShowLastProgress();
}

void ReportStatusFlush() {
  if (!StatusWaiting) return;
  // The text is a file name: shown in the user's file name encoding.
  ReportStatusShow(DisplayFileName(StatusBarText(StatusPath, paths::WorkDir)));
}

void ReportStatusShow(const std::string& text) {
  StatusWaiting = false;
  StatusShownAt = g_get_monotonic_time();
  if (!sb_label) return;
  GtkStatusbar* bar = GTK_STATUSBAR(sb_label);
  gtk_statusbar_remove_all(bar, 0);
  gtk_statusbar_push(bar, 0, DisplayText(text).c_str());
}

/*
 * Lets the user save a run or the results on show to a file of their choice. The menu handler
 * joins the remembered run facts with the findings now in the results tree, proposes a name, and
 * passes both to ExportWithChooser, which asks, writes and returns an outcome. The remembered
 * facts live in one static slot that SetResultsSource fills and ForgetResultsSource empties;
 * nothing here locks it.
 */
#include "history/ExportDialog.h"

#include <glib/gi18n-lib.h>
#include <sys/stat.h>

#include <optional>

#include "config/OwnedText.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Message.h"
#include "history/RunFindings.h"
#include "results/ResultTree.h"
#include "scan/ScanRun.h"

namespace history {

namespace {

// Empty until SetResultsSource is called. It holds no findings, because CurrentResults takes those
// from the tree.
std::optional<RunRecord>& Source() {
  static std::optional<RunRecord> source;
  return source;
}

std::string Shown(const std::string& name) {
  const OwnedText shown(g_filename_display_name(name.c_str()));
  return shown.get();
}

// Whether the user lets the file `name` that is there be replaced.
bool MayReplace(GtkWindow* parent, const std::string& name) {
  const OwnedText question(
      g_strdup_printf(_("“%s” is there already. Replace it?"), Shown(name).c_str()));
  return Confirm(GTK_WIDGET(parent), GTK_MESSAGE_QUESTION, _("Replace file"), question.get(),
                 std::string(), _("_Replace"), false);
}

}  // namespace

// Looks at the last four bytes without regard to ASCII case: "Run.CSV" gives Csv, while "run.txt"
// and names shorter than four bytes give Text.
ExportFormat FormatForName(const std::string& name) {
  static const char kCsv[] = ".csv";
  const std::size_t n = sizeof kCsv - 1;
  if (name.size() < n) return ExportFormat::Text;
  const OwnedText tail(g_ascii_strdown(name.c_str() + name.size() - n, -1));
  return std::string(tail.get()) == kCsv ? ExportFormat::Csv : ExportFormat::Text;
}

std::string ProposedExportName(const RunRecord& run, const char* what) {
  const std::string iso = FormatTimestamp(run.start);  // 2024-05-03T14:22:05...
  std::string stamp;
  // The first 19 characters end at the seconds, so 2024-05-03T14:22:05 becomes 20240503-142205,
  // which has no colons.
  for (char c : iso.substr(0, 19)) {
    if (c == 'T')
      stamp += '-';
    else if (c != '-' && c != ':')
      stamp += c;
  }
  // The home in force: GLib keeps the first it found.
  const char* home = g_getenv("HOME");
  const OwnedText name(
      g_build_filename(home && *home ? home : g_get_home_dir(),
                       ("vantor-" + std::string(what) + "-" + stamp + ".csv").c_str(), nullptr));
  return name.get();
}

ExportOutcome ExportWithChooser(const RunRecord& run, GtkWindow* parent,
                                const std::string& proposed, bool results) {
  ExportOutcome outcome;
  const OwnedText chosen(SaveFile(proposed));
  if (!chosen) return outcome;
  outcome.chosen = true;
  const std::string name = chosen.get();
  struct stat st;
  // lstat() also finds a symbolic link whose target is missing, so the user is asked about that
  // too. A refusal is reported as if no file had been chosen.
  if (lstat(name.c_str(), &st) == 0 && !MayReplace(parent, name)) {
    outcome.chosen = false;
    return outcome;
  }
  std::string error;
  outcome.written = ExportRun(run, FormatForName(name), name, &error);
  if (!outcome.written) {
    outcome.message = error;
    return outcome;
  }
  const OwnedText text(
      g_strdup_printf(results ? _("The results were saved as %s.") : _("The run was saved as %s."),
                      Shown(name).c_str()));
  outcome.message = text.get();
  return outcome;
}

RunRecord CurrentResults() {
  RunRecord run;
  if (Source()) {
    run = *Source();
  } else {
    // Without a remembered run, the current time still gives ProposedExportName a stamp to work
    // with.
    run.start = run.end = Timestamp::Now();
  }
  // Replaces the findings in both cases, so the export follows the tree and not the remembered
  // run.
  run.findings = FindingsOf(ResultStore ? GTK_TREE_MODEL(ResultStore) : nullptr);
  return run;
}

void SetResultsSource(const RunRecord& run) {
  Source() = run.WithoutFindings();
}

void ForgetResultsSource() {
  Source().reset();
}

}  // namespace history

extern "C" int on_ExportResultsItem_activate(GtkWidget*, gpointer) {
  const history::RunRecord run = history::CurrentResults();
  // A menu item's own window is its menu's pop-up: the dialogs stand alone.
  GtkWindow* parent = nullptr;
  const history::ExportOutcome outcome =
      history::ExportWithChooser(run, parent, history::ProposedExportName(run, "results"), true);
  // Nothing was written and there is no message, so the status stays as it was.
  if (!outcome.chosen) return 0;
  TheScanRun().ShowStatus(outcome.message);
  // A failure gets a dialog in addition to the status text; a success gets the status text alone.
  if (!outcome.written) Notice(nullptr, GTK_MESSAGE_ERROR, outcome.message, std::string());
  return 0;
}

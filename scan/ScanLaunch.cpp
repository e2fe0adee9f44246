// The files and the command line of a scan run, and the child's few steps.
#include <glib/gi18n-lib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <memory>

#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "config/OwnedText.h"
#include "config/Installation.h"
#include "results/ResultTree.h"
#include "scan/ScanControl.h"
#include "targets/FileList.h"
#include "targets/RealPath.h"

namespace {

const char kConfTemplate[] = "/tmp/vantor_conf.XXXXXX";
const char kListTemplate[] = "/tmp/vantor_scanner.XXXXXX";

// False (with errno set) when the list cannot be written whole: a scanner
// given a short list would scan less than was asked and pass as done.
bool WriteList(const std::string& listFile, const std::deque<std::string>& paths) {
  errno = 0;
  std::ofstream out(listFile, std::ios::out | std::ios::trunc | std::ios::binary);
  for (const std::string& path : paths) out << path << '\n';
  out.close();
  if (out) return true;
  if (errno == 0) errno = EIO;
  return false;
}

// Both files, configuration first; 0, or the error of the first that
// failed. A name made before the failure is kept, so that it is removed.
int CreateBothFiles(std::string& listFile, std::string& confFile) {
  int error = 0;
  confFile = CreateTempFile(kConfTemplate);
  if (confFile.empty()) error = errno ? errno : EIO;
  listFile = CreateTempFile(kListTemplate);
  if (listFile.empty() && error == 0) error = errno ? errno : EIO;
  return error;
}

// The list file holds one name a line: a name with a line break in it
// would reach the scanner as two other names.
const std::string* NameWithLineBreak(const std::deque<std::string>& paths) {
  for (const std::string& path : paths) {
    if (path.find('\n') != std::string::npos) return &path;
  }
  return nullptr;
}

std::string LineBreakProblem(const std::string& name) {
  std::string shown;
  for (char c : name) {
    if (c == '\n')
      shown += "\\n";
    else
      shown += c;
  }
  OwnedText text(
      // TRANSLATORS: %s is a file or folder name, its line breaks shown as \n.
      g_strdup_printf(_("Could not start the scanner: the target name \"%s\" holds a line break"),
                      shown.c_str()));
  return text.get();
}

// Writes the list and hands the targets over, or says why not.
void TakeTargets(int fileError, const std::string& listFile, const std::deque<std::string>& found,
                 std::deque<std::string>& targets, std::string* problem) {
  std::string why;
  if (fileError != 0)
    why = ScanStartProblem(fileError);
  else if (const std::string* bad = NameWithLineBreak(found))
    why = LineBreakProblem(*bad);
  else if (!WriteList(listFile, found))
    why = ScanStartProblem(errno);
  if (!why.empty()) {
    if (problem) *problem = why;
    return;
  }
  targets.insert(targets.end(), found.begin(), found.end());
}

}  // namespace

std::string CreateTempFile(std::string templ) {
  const int fd = mkstemp(templ.data());
  if (fd < 0) return std::string();
  close(fd);
  return templ;
}

std::string ScanStartProblem(int error) {
  OwnedText text(
      // TRANSLATORS: %s is the system's text for what went wrong.
      g_strdup_printf(_("Could not start the scanner: %s"), g_strerror(error)));
  return text.get();
}

void PrepareScanList(std::string& listFile, std::string& confFile, std::string& option,
                     std::deque<std::string>& targets, std::string* problem) {
  std::deque<std::string> ticked;
  GtkTreeView2FileList(GetFileView(), ticked);
  PrepareScanListOf(ticked, listFile, confFile, option, targets, problem);
}

void PrepareScanListOf(const std::deque<std::string>& paths, std::string& listFile,
                       std::string& confFile, std::string& option, std::deque<std::string>& targets,
                       std::string* problem) {
  const int fileError = CreateBothFiles(listFile, confFile);
  if (paths.empty()) return;
  std::deque<std::string> kept;
  for (const std::string& path : paths) {
    if (kept.empty() || kept.back() != path) kept.push_back(path);
  }
  TakeTargets(fileError, listFile, kept, targets, problem);
  if (!targets.empty()) option = "-fl";
}

void PrepareCureList(std::string& listFile, std::string& confFile, std::string& option,
                     std::deque<std::string>& targets, std::string* problem) {
  PrepareCureListOf(gtk_tree_view_get_model(GetResultTreeView()), listFile, confFile, option,
                    targets, problem);
}

void PrepareCureListOf(GtkTreeModel* model, std::string& listFile, std::string& confFile,
                       std::string& option, std::deque<std::string>& targets,
                       std::string* problem) {
  const int fileError = CreateBothFiles(listFile, confFile);
  std::deque<std::string> found;
  GtkTreeIter iter;
  for (gboolean valid = model && gtk_tree_model_get_iter_first(model, &iter); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gboolean ticked = FALSE;
    gchar* raw = nullptr;
    gtk_tree_model_get(model, &iter, 0, &ticked, 1, &raw, -1);
    OwnedText name(raw);
    if (!ticked || !raw) continue;
    std::string path = RealPath(raw);
    if (path.empty()) path = RealPath(std::string(paths::WorkDir) + raw);
    if (path.empty()) continue;
    found.push_back(path);
  }
  if (found.empty()) return;
  TakeTargets(fileError, listFile, found, targets, problem);
  if (!targets.empty()) option = "-cu";
}

ScannerLaunch PrepareVantorScanner(const std::string& listFile, const std::string& confFile,
                                   const std::string& option) {
  // A configuration that cannot be written leaves the empty file: the
  // scanner runs all the same.
  getMainConf().CreateIniFile(confFile, ConfHolder::PartAll);
  ScannerLaunch launch;
  launch.program = TheInstallation().scanner;
  launch.args = {"vantor", option, "-@+" + listFile, "-ini=" + confFile};
  for (std::string& arg : launch.args) launch.argv.push_back(arg.data());
  launch.argv.push_back(nullptr);
  launch.echo = launch.program;
  for (const std::string& arg : launch.args) launch.echo += " " + arg;
  launch.echo += "\n";
  return launch;
}

void StartVantorScanner(const ScannerLaunch& launch) {
  const char* text = launch.echo.data();
  std::size_t left = launch.echo.size();
  while (left > 0) {
    const ssize_t n = write(STDERR_FILENO, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
  execv(launch.program.c_str(), launch.argv.data());
}

// The files and the command line of a scan run, and the child's few steps.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <memory>

#include "app/InstallPaths.h"
#include "config/ConfHolder.h"
#include "results/ResultTree.h"
#include "scan/ScanControl.h"
#include "targets/FileList.h"
#include "targets/RealPath.h"

std::string ScannerProgramPath = paths::ScannerProgram;

namespace {

const char kConfTemplate[] = "/tmp/vantor_conf.XXXXXX";
const char kListTemplate[] = "/tmp/vantor_scanner.XXXXXX";

void WriteList(const std::string& listFile, const std::deque<std::string>& paths) {
  std::ofstream out(listFile, std::ios::out | std::ios::trunc | std::ios::binary);
  for (const std::string& path : paths) out << path << '\n';
}

void CreateBothFiles(std::string& listFile, std::string& confFile) {
  confFile = CreateTempFile(kConfTemplate);
  listFile = CreateTempFile(kListTemplate);
}

}  // namespace

std::string CreateTempFile(std::string templ) {
  const int fd = mkstemp(templ.data());
  if (fd < 0) return std::string();
  close(fd);
  return templ;
}

void PrepareScanList(std::string& listFile, std::string& confFile, std::string& option,
                     std::deque<std::string>& targets) {
  CreateBothFiles(listFile, confFile);
  std::deque<std::string> ticked;
  GtkTreeView2FileList(GetFileView(), ticked);
  if (ticked.empty() || listFile.empty() || confFile.empty()) return;
  std::deque<std::string> kept;
  for (const std::string& path : ticked) {
    if (kept.empty() || kept.back() != path) kept.push_back(path);
  }
  WriteList(listFile, kept);
  targets.insert(targets.end(), kept.begin(), kept.end());
  option = "-fl";
}

void PrepareCureList(std::string& listFile, std::string& confFile, std::string& option,
                     std::deque<std::string>& targets) {
  CreateBothFiles(listFile, confFile);
  if (listFile.empty() || confFile.empty()) return;
  GtkTreeModel* model = gtk_tree_view_get_model(GetResultTreeView());
  std::deque<std::string> found;
  GtkTreeIter iter;
  for (gboolean valid = model && gtk_tree_model_get_iter_first(model, &iter); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gboolean ticked = FALSE;
    gchar* raw = nullptr;
    gtk_tree_model_get(model, &iter, 0, &ticked, 1, &raw, -1);
    std::unique_ptr<gchar, decltype(&g_free)> name(raw, g_free);
    if (!ticked || !raw) continue;
    std::string path = RealPath(raw);
    if (path.empty()) path = RealPath(std::string(paths::WorkDir) + raw);
    if (path.empty()) continue;
    found.push_back(path);
  }
  if (found.empty()) return;
  WriteList(listFile, found);
  targets.insert(targets.end(), found.begin(), found.end());
  option = "-cu";
}

ScannerLaunch PrepareVantorScanner(const std::string& listFile, const std::string& confFile,
                                   const std::string& option) {
  // A configuration that cannot be written leaves the empty file: the
  // scanner runs all the same.
  getMainConf().CreateIniFile(confFile, ConfHolder::PartAll);
  ScannerLaunch launch;
  launch.program = ScannerProgramPath;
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

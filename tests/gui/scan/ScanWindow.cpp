#include "ScanWindow.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <glade/glade.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/MainWindow.h"
#include "app/Shell.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "filetypes/DataDir.h"
#include "filetypes/FileType.h"
#include "filetypes/StockIcon.h"
#include "results/ResultTree.h"
#include "scan/ReportChannel.h"
#include "targets/FileList.h"
#include "tests/gui/GuiTestSupport.h"

namespace scantest {

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  chmod(path, 0700);  // tests make folders read-only; let them go again
  return remove(path);
}

void CollectRows(GtkTreeModel* model, GtkTreeIter* parent, std::vector<Row>& out) {
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_iter_children(model, &iter, parent); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gboolean ticked = FALSE;
    gchar* name = nullptr;
    gchar* status = nullptr;
    gtk_tree_model_get(model, &iter, 0, &ticked, 1, &name, 2, &status, -1);
    Row row{ticked != FALSE, name ? name : "", status ? status : "", {}};
    g_free(name);
    g_free(status);
    CollectRows(model, &iter, row.children);
    out.push_back(std::move(row));
  }
}

// The process-wide icon factory and file-type table, as main makes them.
void EnsureFileTypes() {
  static std::unique_ptr<VtIconFactory> factory;
  static std::unique_ptr<VtFileTypeInit> types;
  if (types) return;
  datadir::SetIconDir(std::string(VT_SOURCE_DATA_DIR) + "/icons");
  factory = std::make_unique<VtIconFactory>();
  VtStockIcon::factory = factory.get();
  types = std::make_unique<VtFileTypeInit>();
  file_type = types.get();
}

GladeXML* CurrentXml = nullptr;

}  // namespace

TempDir::TempDir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + ".XXXXXX";
  if (mkdtemp(tmpl.data())) path_ = tmpl;
}

TempDir::~TempDir() {
  if (!path_.empty()) nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool WriteFile(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

CaptureFd::CaptureFd(int fd) : fd_(fd) {
  std::fflush(nullptr);
  char tmpl[] = "/tmp/vt-scan-capture.XXXXXX";
  const int file = mkstemp(tmpl);
  file_ = tmpl;
  saved_ = dup(fd);
  dup2(file, fd);
  close(file);
}

CaptureFd::~CaptureFd() {
  std::fflush(nullptr);
  dup2(saved_, fd_);
  close(saved_);
  unlink(file_.c_str());
}

std::string CaptureFd::Text() {
  std::fflush(nullptr);
  return ReadFile(file_);
}

std::vector<std::string> ProgramTempFiles() {
  std::vector<std::string> names;
  DIR* dir = opendir("/tmp");
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind("vantor_conf.", 0) == 0 || name.rfind("vantor_scanner.", 0) == 0)
      names.push_back("/tmp/" + name);
  }
  closedir(dir);
  return names;
}

std::vector<Row> ResultRows() {
  std::vector<Row> rows;
  if (ResultStore) CollectRows(GTK_TREE_MODEL(ResultStore), nullptr, rows);
  return rows;
}

std::string Outline(const std::vector<Row>& rows, int indent) {
  std::string text;
  for (const Row& row : rows) {
    text += std::string(indent, ' ') + row.name + "|" + row.status + "\n";
    text += Outline(row.children, indent + 2);
  }
  return text;
}

void ScanWindowTest::SetUp() {
  ASSERT_FALSE(home_.path().empty());
  ASSERT_FALSE(tree_.path().empty());
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  oldCwd_ = cwd;
  setenv("HOME", home_.path().c_str(), 1);
  getMainConf() = ConfHolder();
  mkdir((home_ / ".vantor").c_str(), 0700);
  datadir::SetGladeDir(std::string(VT_SOURCE_DATA_DIR) + "/glade");
  EnsureFileTypes();

  CurrentXml =
      glade_xml_new(guitest::GladeFile("VantorScannerMainWindow.glade").c_str(), nullptr, nullptr);
  ASSERT_NE(CurrentXml, nullptr);
  glade_xml_signal_autoconnect(CurrentXml);
  VantorScannerMainWindowInit(CurrentXml);
  initFileListTable(CurrentXml);
  window_ = glade_xml_get_widget(CurrentXml, "VantorScannerMainWindow");
  ASSERT_NE(window_, nullptr);
  gtk_widget_show(window_);
  guitest::Drain();

  ScannerProgramPath = VT_REPLAY_SCANNER;
  setenv("VT_REPLAY_LOG", log_.path().c_str(), 1);
  unsetenv("VT_REPLAY_REPORT");
  unsetenv("VT_REPLAY_HOLD");
  unsetenv("VT_REPLAY_IGNORE_USR1");
  // Relative report names are taken against the working directory.
  ASSERT_EQ(chdir(tree_.path().c_str()), 0);
}

void ScanWindowTest::TearDown() {
  if (ScannerPid != 0) {
    kill(ScannerPid, SIGKILL);
    WaitForReset();
  }
  guitest::WaitFor([] { return OpenReportChannels() == 0; }, std::chrono::seconds(10));
  guitest::Drain();
  Cureing = false;
  if (window_) gtk_widget_destroy(window_);
  window_ = nullptr;
  guitest::Drain();
  if (CurrentXml) g_object_unref(CurrentXml);
  CurrentXml = nullptr;
  ResultStore = nullptr;
  if (chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
}

void ScanWindowTest::SetTargets(const std::vector<std::string>& paths,
                                const std::vector<bool>& ticked) {
  GtkListStore* store = GTK_LIST_STORE(gtk_tree_view_get_model(GetFileView()));
  gtk_list_store_clear(store);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    GtkTreeIter iter;
    gtk_list_store_append(store, &iter);
    const gboolean on = i < ticked.size() ? ticked[i] : TRUE;
    gtk_list_store_set(store, &iter, 0, on, 1, paths[i].c_str(), -1);
  }
}

void ScanWindowTest::UseReport(const std::string& report, bool hold, bool ignoreUsr1) {
  const std::string file = log_ / "report.txt";
  ASSERT_TRUE(WriteFile(file, report));
  setenv("VT_REPLAY_REPORT", file.c_str(), 1);
  if (hold)
    setenv("VT_REPLAY_HOLD", "1", 1);
  else
    unsetenv("VT_REPLAY_HOLD");
  if (ignoreUsr1)
    setenv("VT_REPLAY_IGNORE_USR1", "1", 1);
  else
    unsetenv("VT_REPLAY_IGNORE_USR1");
  unlink((log_ / "holding").c_str());
}

bool ScanWindowTest::WaitForReset(int seconds) {
  return guitest::WaitFor([] { return ScannerPid == 0 && OpenReportChannels() == 0; },
                          std::chrono::seconds(seconds));
}

bool ScanWindowTest::ScanToEnd(int seconds) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  return WaitForReset(seconds) &&
         guitest::WaitFor([this] { return !StartActive(); }, std::chrono::seconds(seconds));
}

bool ScanWindowTest::WaitForHolding(int seconds) {
  const std::string flag = log_ / "holding";
  return guitest::WaitFor([&] { return Exists(flag); }, std::chrono::seconds(seconds));
}

std::vector<std::string> ScanWindowTest::ScannerArgs() {
  std::vector<std::string> args;
  std::istringstream in(ReadFile(log_ / "args"));
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}

std::string ScanWindowTest::ScannerList() {
  return ReadFile(log_ / "list");
}

bool ScanWindowTest::StartActive() {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(StartButton));
}

std::string ScanWindowTest::StartLabel() {
  return gtk_label_get_text(GTK_LABEL(StartButtonLabel));
}

std::string ScanWindowTest::StatusBarText() {
  GtkWidget* area = gtk_statusbar_get_message_area(GTK_STATUSBAR(sb_label));
  std::string text;
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* l = children; l; l = l->next) {
    if (GTK_IS_LABEL(l->data)) text = gtk_label_get_text(GTK_LABEL(l->data));
  }
  g_list_free(children);
  return text;
}

GtkWidget* ScanWindowTest::Widget(const char* name) {
  return glade_xml_get_widget(CurrentXml, name);
}

void ScanWindowTest::ToggleRow(int index) {
  GtkTreeViewColumn* column = gtk_tree_view_get_column(GetResultTreeView(), 0);
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  GtkCellRenderer* toggle = nullptr;
  for (GList* l = cells; l; l = l->next) {
    if (GTK_IS_CELL_RENDERER_TOGGLE(l->data)) toggle = GTK_CELL_RENDERER(l->data);
  }
  g_list_free(cells);
  ASSERT_NE(toggle, nullptr);
  const std::string path = std::to_string(index);
  g_signal_emit_by_name(toggle, "toggled", path.c_str());
}

}  // namespace scantest

#include "ScanWindow.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <glade/glade.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "app/MainWindow.h"
#include "app/StartControls.h"
#include "common/Record.h"
#include "config/ConfHolder.h"
#include "config/ProgramSettings.h"
#include "engine/Signatures.h"
#include "filetypes/FileType.h"
#include "filetypes/StockIcon.h"
#include "mktree/TreeBuilder.h"
#include "results/ResultTree.h"
#include "scan/ReportChannel.h"
#include "scan/ScanRun.h"
#include "targets/FileList.h"
#include "tests/gui/GuiTestSupport.h"
#include "widgets/Shell.h"

namespace scantest {

namespace {

// The test base. The patterns are kept in hex only, so that no file of the
// sources carries them as they are.
struct TestSignature {
  const char* name;
  // Must be one of the words in standin::kCategoryWords, because TestSignatures searches that
  // table for it without a bound.
  const char* category;
  const char* hex;
  bool curable;
};
// The one source for the base file that SetUp writes, the signatures that Tree plants and the
// bytes that Pattern returns, so a scan finds exactly what a case put into its files.
const TestSignature kSignatures[] = {
    {"Vt.Gui.Plain", "infected", "56542d4755492d57494e444f572d544553543a504c41494e3a356531", true},
    {"Vt.Gui.Other", "infected", "56542d4755492d57494e444f572d544553543a4f544845523a356531", true},
    {"Vt.Gui.Stubborn", "infected",
     "56542d4755492d57494e444f572d544553543a53545542424f524e3a356531", false},
    {"Vt.Gui.Heur", "suspicious", "56542d4755492d57494e444f572d544553543a484555523a356531", true},
    {"Vt.Gui.Variant", "modification",
     "56542d4755492d57494e444f572d544553543a56415249414e543a356531", true},
    {"Vt.Gui.Banner", "adware", "56542d4755492d57494e444f572d544553543a42414e4e45523a356531", true},
    {"Vt.Gui.Dialer", "dialer", "56542d4755492d57494e444f572d544553543a4449414c45523a356531",
     false},
    {"Vt.Gui.Prank", "joke", "56542d4755492d57494e444f572d544553543a5052414e4b3a356531", true},
    {"Vt.Gui.Remote", "riskware", "56542d4755492d57494e444f572d544553543a52454d4f54453a356531",
     false},
    {"Vt.Gui.Sniffer", "hacktool", "56542d4755492d57494e444f572d544553543a534e49464645523a356531",
     false},
};

// Removed from the environment before and after each case. A new variable for steering the scanner
// belongs here too, or its value leaks into the next case.
const char* const kScannerVariables[] = {
    "VT_SCANNER_REPLAY",
    "VT_SCANNER_DELAY_MS",
    "VT_SCANNER_IGNORE_USR1",
    "VT_SCANNER_FLOOD",
};

// Changes one flag by reading the whole set, altering the bit and writing it back, so the file's
// other attributes stay. A name that cannot be opened, a symbolic link included, is passed over
// silently, and so is a refused ioctl; MakeImmutable therefore reads the result back.
void SetImmutable(const std::string& name, bool on) {
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  close(fd);
}

// Appends the rows below parent in display order, depth first; a null parent means the top level.
// The row's children are gathered before the row is moved into out.
void CollectRows(GtkTreeModel* model, GtkTreeIter* parent, std::vector<Row>& out) {
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_iter_children(model, &iter, parent); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gboolean ticked = FALSE;
    gchar* name = nullptr;
    gchar* status = nullptr;
    // The model hands out copies of the strings, which are freed below; a null cell becomes an
    // empty string.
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
  // Kept for the life of the process and built once, however many cases run. The factory is
  // declared first so that it is destroyed after the table.
  static std::unique_ptr<VtIconFactory> factory;
  static std::unique_ptr<VtFileTypeInit> types;
  if (types) return;
  // The icon directory has to be set before the factory is constructed, and the factory published
  // before the file types are.
  guitest::ChangeInstallation(
      [&](Installation& i) { i.iconDir = std::string(VT_SOURCE_DATA_DIR) + "/icons"; });
  factory = std::make_unique<VtIconFactory>();
  VtStockIcon::factory = factory.get();
  types = std::make_unique<VtFileTypeInit>();
  file_type = types.get();
}

std::vector<standin::Signature> TestSignatures() {
  std::vector<standin::Signature> out;
  for (const TestSignature& s : kSignatures) {
    standin::Signature sig;
    sig.name = s.name;
    // The word's index in the table is taken as the enum's value, so the table and
    // standin::Category must keep the same order.
    std::size_t category = 0;
    while (std::string(standin::kCategoryWords[category]) != s.category) ++category;
    sig.category = static_cast<standin::Category>(category);
    standin::ParseHex(s.hex, &sig.pattern);
    sig.curable = s.curable;
    out.push_back(std::move(sig));
  }
  return out;
}

// Where the status bar's pushes are noted: the texts, and the most
// messages its stack held.
struct StatusLog {
  // Both pointers lead into the running fixture and are null between cases, when pushes are
  // ignored.
  std::vector<std::string>* texts = nullptr;
  unsigned* most = nullptr;
} Pushes;

void OnStatusPushed(GtkStatusbar* bar, guint, gchar* text, gpointer) {
  if (!Pushes.texts) return;
  Pushes.texts->push_back(text ? text : "");
  // GTK puts the message on the stack before it emits the signal, so the count includes the one
  // just pushed.
  const unsigned held = g_slist_length(bar->messages);
  if (held > *Pushes.most) *Pushes.most = held;
}

GladeXML* CurrentXml = nullptr;

}  // namespace

// True only if the flag is really set when read back. Setting it needs privileges and a file
// system that supports it, so a caller can tell from false that the case cannot be run here.
bool MakeImmutable(const std::string& name) {
  SetImmutable(name, true);
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool on = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0;
  close(fd);
  return on;
}

CaptureFd::CaptureFd(int fd) : fd_(fd) {
  // Text buffered before the capture must go to the old destination, not into the file.
  std::fflush(nullptr);
  char tmpl[] = "/tmp/vt-scan-capture.XXXXXX";
  const int file = mkstemp(tmpl);
  file_ = tmpl;
  // The duplicate keeps the original destination open for the destructor. After dup2 the
  // descriptor itself holds the file, so the extra one can be closed; child processes inherit the
  // redirection too.
  saved_ = dup(fd);
  dup2(file, fd);
  close(file);
}

CaptureFd::~CaptureFd() {
  // Flushed while the file is still in place, otherwise captured text would come out on the
  // restored descriptor.
  std::fflush(nullptr);
  dup2(saved_, fd_);
  close(saved_);
  unlink(file_.c_str());
}

std::string CaptureFd::Text() {
  // Output still in stdio's buffers is not in the file yet. The file is read by name from its
  // start, so each call gives the whole text so far.
  std::fflush(nullptr);
  return ReadFile(file_);
}

// Lists names by prefix in directory order, unsorted. A /tmp that cannot be opened gives an empty
// list.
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

// One line per row as name|status, children two spaces deeper than their parent: a member of an
// archive inside an archive gets 4 spaces. Ticks are not shown.
std::string Outline(const std::vector<Row>& rows, int indent) {
  std::string text;
  for (const Row& row : rows) {
    text += std::string(indent, ' ') + row.name + "|" + row.status + "\n";
    text += Outline(row.children, indent + 2);
  }
  return text;
}

// An unknown name fails the test but still returns, with an empty string.
std::string Pattern(const std::string& signature) {
  for (const TestSignature& s : kSignatures) {
    std::string bytes;
    if (signature == s.name && standin::ParseHex(s.hex, &bytes)) return bytes;
  }
  ADD_FAILURE() << "no test signature " << signature;
  return std::string();
}

void ScanWindowTest::SetUp() {
  ASSERT_FALSE(home_.path().empty());
  ASSERT_FALSE(tree_.path().empty());
  ASSERT_FALSE(log_.path().empty());
  ASSERT_FALSE(bases_.path().empty());
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  oldCwd_ = cwd;
  setenv("HOME", home_.path().c_str(), 1);
  // The configuration is a process-wide object, so values stored by an earlier case's scan would
  // otherwise still be there.
  getMainConf() = ConfHolder();
  ForgetProgramSettings();
  mkdir((home_ / ".vantor").c_str(), 0700);

  // The scanner reads the configuration that the program writes for the
  // run: it finds the test base through VirusBase and its engine version
  // through EnginePath.
  std::string base = "# The window tests' signatures\n";
  // One signature a line, its fields separated by spaces, for example the name, then "dialer", the
  // hex pattern and "incurable".
  for (const TestSignature& s : kSignatures) {
    base += std::string(s.name) + " " + s.category + " " + s.hex + " " +
            (s.curable ? "curable" : "incurable") + "\n";
  }
  ASSERT_TRUE(WriteFile(bases_ / "gui-test.vdb", base));
  ASSERT_TRUE(WriteFile(bases_ / "vantor32.dll", "version=4.2 window test\n"));
  getMainConf().GetValueV("VirusBase").assign({bases_ / "*.vdb"});
  ASSERT_TRUE(getMainConf().SetValueS("EnginePath", bases_ / "vantor32.dll"));

  // Set before the window is loaded, since GladeFile is asked for the path just below.
  guitest::ChangeInstallation(
      [&](Installation& i) { i.gladeDir = std::string(VT_SOURCE_DATA_DIR) + "/glade"; });
  EnsureFileTypes();

  CurrentXml =
      glade_xml_new(guitest::GladeFile("VantorScannerMainWindow.glade").c_str(), nullptr, nullptr);
  ASSERT_NE(CurrentXml, nullptr);
  // libglade looks the handler names up in the running program's own symbols, so the test binary
  // has to export them.
  glade_xml_signal_autoconnect(CurrentXml);
  VantorScannerMainWindowInit(CurrentXml);
  initFileListTable(CurrentXml);
  window_ = glade_xml_get_widget(CurrentXml, "VantorScannerMainWindow");
  ASSERT_NE(window_, nullptr);
  ASSERT_NE(sb_label, nullptr);
  // The log gets its targets before the handler is connected, so pushes from showing the window
  // are noted as well.
  Pushes = {&statusTexts_, &mostStatusMessages_};
  g_signal_connect(sb_label, "text-pushed", G_CALLBACK(OnStatusPushed), nullptr);
  gtk_widget_show(window_);
  guitest::Drain();

  guitest::ChangeInstallation([&](Installation& i) { i.scanner = VT_STANDIN_SCANNER; });
  // The scanner inherits this environment when it is started, so the setters below affect the next
  // start, not a run already under way.
  setenv("VT_STANDIN_LOG_DIR", log_.path().c_str(), 1);
  for (const char* name : kScannerVariables) unsetenv(name);
  // Relative report names are taken against the working directory.
  ASSERT_EQ(chdir(tree_.path().c_str()), 0);
}

void ScanWindowTest::TearDown() {
  // A case may end or fail with its scanner still running. ScannerPid returns to 0 only through
  // the main loop, hence the wait after the kill.
  if (ScannerPid != 0) {
    kill(ScannerPid, SIGKILL);
    WaitForReset();
  }
  guitest::WaitFor([] { return TheScanRun().Channel().OpenCount() == 0; },
                   std::chrono::seconds(10));
  guitest::Drain();
  // Nothing of this case's runs reaches the next one.
  TheScanRun().Reset();
  // The window may be missing, because TearDown also runs when an assertion ended SetUp early.
  if (window_) gtk_widget_destroy(window_);
  window_ = nullptr;
  guitest::Drain();
  if (CurrentXml) g_object_unref(CurrentXml);
  CurrentXml = nullptr;
  // ResultRows treats null as no rows, so it cannot reach into the destroyed window's model.
  ResultStore = nullptr;
  Pushes = StatusLog();
  for (const char* name : kScannerVariables) unsetenv(name);
  unsetenv("VT_STANDIN_LOG_DIR");
  if (chdir(oldCwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
}

void ScanWindowTest::SetTargets(const std::vector<std::string>& paths,
                                const std::vector<bool>& ticked) {
  GtkListStore* store = GTK_LIST_STORE(gtk_tree_view_get_model(GetFileView()));
  gtk_list_store_clear(store);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    GtkTreeIter iter;
    gtk_list_store_append(store, &iter);
    // Targets beyond the end of ticked are ticked: three paths with {true, false} leave the third
    // one on.
    const gboolean on = i < ticked.size() ? ticked[i] : TRUE;
    gtk_list_store_set(store, &iter, 0, on, 1, paths[i].c_str(), -1);
  }
}

void ScanWindowTest::Tree(const std::string& description) {
  std::string error;
  ASSERT_TRUE(standin::BuildTree(description, tree_.path(), TestSignatures(), &error)) << error;
}

// The report stays in force for later starts in the same case until ScanForReal.
void ScanWindowTest::Replay(const std::string& report) {
  const std::string file = log_ / "replay.txt";
  ASSERT_TRUE(WriteFile(file, report));
  setenv("VT_SCANNER_REPLAY", file.c_str(), 1);
}

void ScanWindowTest::ScanForReal() {
  unsetenv("VT_SCANNER_REPLAY");
}

void ScanWindowTest::ScannerDelay(long ms) {
  if (ms > 0)
    setenv("VT_SCANNER_DELAY_MS", std::to_string(ms).c_str(), 1);
  else
    unsetenv("VT_SCANNER_DELAY_MS");
}

void ScanWindowTest::ScannerIgnoresStop(bool ignore) {
  if (ignore)
    setenv("VT_SCANNER_IGNORE_USR1", "1", 1);
  else
    unsetenv("VT_SCANNER_IGNORE_USR1");
}

void ScanWindowTest::ScannerFlood(long lines) {
  if (lines > 0)
    setenv("VT_SCANNER_FLOOD", std::to_string(lines).c_str(), 1);
  else
    unsetenv("VT_SCANNER_FLOOD");
}

bool ScanWindowTest::WaitForReset(int seconds) {
  // The child's end and the pipe's end arrive separately, so both are awaited. Before a start both
  // already hold, and the wait succeeds at once.
  return guitest::WaitFor([] { return ScannerPid == 0 && TheScanRun().Channel().OpenCount() == 0; },
                          std::chrono::seconds(seconds));
}

// The limit applies to each of the two waits, so a failing call can take twice the given seconds.
bool ScanWindowTest::ScanToEnd(int seconds) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  return WaitForReset(seconds) &&
         guitest::WaitFor([this] { return !StartActive(); }, std::chrono::seconds(seconds));
}

bool ScanWindowTest::StartAndWaitUntilScanning(int seconds) {
  // Cleared first, since the version left by an earlier run would end the wait before this scanner
  // had reported anything.
  getMainConf().SetValueS("ShellVersion", "");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  return guitest::WaitFor(
      [] { return getMainConf().GetValueS("ShellVersion").find("stand-in") != std::string::npos; },
      std::chrono::seconds(seconds));
}

// Each line of the scanner's log is one run, oldest first. With argc=2 the arguments come from the
// fields arg0 and arg1; a line without argc gives no arguments.
std::vector<ScannerRun> ScanWindowTest::ScannerRuns() {
  std::vector<ScannerRun> runs;
  std::istringstream in(ReadFile(log_ / "scanner.log"));
  for (std::string line; std::getline(in, line);) {
    std::map<std::string, std::string> fields;
    for (const auto& [key, value] : standin::ParseRecord(line)) fields[key] = value;
    ScannerRun run;
    const int argc = std::atoi(fields["argc"].c_str());
    for (int i = 0; i < argc; ++i) run.argv.push_back(fields["arg" + std::to_string(i)]);
    // Copies are read because the program removes its own list and configuration files at the end
    // of the run.
    if (fields.count("list_copy")) run.list = ReadFile(fields["list_copy"]);
    if (fields.count("ini_copy")) run.ini = ReadFile(fields["ini_copy"]);
    runs.push_back(std::move(run));
  }
  return runs;
}

ScannerRun ScanWindowTest::LastRun() {
  std::vector<ScannerRun> runs = ScannerRuns();
  if (runs.empty()) {
    ADD_FAILURE() << "the scanner never started";
    return ScannerRun();
  }
  return runs.back();
}

bool ScanWindowTest::StartActive() {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(StartButton));
}

std::string ScanWindowTest::StartLabel() {
  return gtk_label_get_text(GTK_LABEL(StartButtonLabel));
}

void ScanWindowTest::ExpectStartControlsBack() {
  EXPECT_FALSE(StartActive());
  EXPECT_FALSE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1)));
  EXPECT_TRUE(gtk_widget_get_sensitive(StartButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(StartButton1));
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_FALSE(gtk_widget_get_visible(ProgressBar));
}

std::string ScanWindowTest::StatusBarText() {
  return guitest::StatusBarText(sb_label);
}

GtkWidget* ScanWindowTest::Widget(const char* name) {
  return glade_xml_get_widget(CurrentXml, name);
}

// Sends the tick renderer's own signal, so the program's handler runs as it would for a click. The
// index becomes a tree path: 2 is the third top-level row, and nested rows cannot be reached this
// way.
void ScanWindowTest::ToggleRow(int index) {
  GtkTreeViewColumn* column = gtk_tree_view_get_column(GetResultTreeView(), 0);
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  GtkCellRenderer* toggle = nullptr;
  for (GList* l = cells; l; l = l->next) {
    if (GTK_IS_CELL_RENDERER_TOGGLE(l->data)) toggle = GTK_CELL_RENDERER(l->data);
  }
  // Frees only the list; the renderers belong to the column, so toggle stays valid.
  g_list_free(cells);
  ASSERT_NE(toggle, nullptr);
  const std::string path = std::to_string(index);
  g_signal_emit_by_name(toggle, "toggled", path.c_str());
}

}  // namespace scantest

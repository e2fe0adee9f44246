#include "MainWindowFixture.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/ConfHolder.h"
#include "config/Installation.h"
#include "config/ProgramSettings.h"
#include "filetypes/FileType.h"
#include "filetypes/StockIcon.h"
#include "tests/gui/GuiTestSupport.h"

namespace apptest {

namespace {

ExpectLog* current_expectation = nullptr;

gboolean DecideFatal(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  for (ExpectLog* e = current_expectation; e; e = e->previous()) {
    if (e->Matches(message)) return FALSE;
  }
  return TRUE;
}

// The tolerated messages are known and many; everything else is printed.
void PrintUntolerated(const gchar* domain, GLogLevelFlags level, const gchar* message,
                      gpointer data) {
  g_log_default_handler(domain, level, message, data);
}

TempDir* process_data_home = nullptr;

void AtExit() {
  delete process_data_home;
}

// Once per process: the file chooser writes its recent files and its own
// settings under the user's folders when it closes, after the test that
// used it may have ended; and GLib reads those folders only once. So they
// get folders that live as long as the process.
void SetUpProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  process_data_home = new TempDir;
  const std::string dir = process_data_home->path();
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  setenv("XDG_CACHE_HOME", dir.c_str(), 1);
  // GTK 2 loses a file name when it has to create this folder for the
  // chooser's settings; with the folder there, the leak checker sees only
  // what is ours.
  mkdir((dir + "/gtk-2.0").c_str(), 0700);
  atexit(AtExit);
}

void InstallLogDecisions() {
  SetUpProcess();
  g_test_log_set_fatal_handler(DecideFatal, nullptr);
  static const guint printer = g_log_set_handler(
      "libglade", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_FLAG_FATAL),
      PrintUntolerated, nullptr);
  static_cast<void>(printer);
}

}  // namespace

ExpectLog::ExpectLog(const std::string& pattern)
    : pattern_(pattern), previous_(current_expectation) {
  InstallLogDecisions();
  current_expectation = this;
}

ExpectLog::~ExpectLog() {
  current_expectation = previous_;
}

bool ExpectLog::Matches(const char* message) {
  if (!std::regex_search(message, pattern_)) return false;
  ++count_;
  return true;
}

void MainWindowTest::SetUp() {
  InstallLogDecisions();
  home_ = std::make_unique<TempDir>();
  ASSERT_FALSE(home_->path().empty());
  const char* home = getenv("HOME");
  had_home_ = home != nullptr;
  if (home) saved_home_ = home;
  setenv("HOME", home_->path().c_str(), 1);
  // The configuration takes its per-user paths from HOME when it is built.
  getMainConf() = ConfHolder();
  ForgetProgramSettings();
  ASSERT_EQ(mkdir((home_->path() + "/.vantor").c_str(), 0700), 0);
  guitest::ChangeInstallation(
      [&](Installation& i) { i.gladeDir = std::string(VT_SOURCE_DATA_DIR) + "/glade"; });
  guitest::ChangeInstallation(
      [&](Installation& i) { i.iconDir = std::string(VT_SOURCE_DATA_DIR) + "/icons"; });
  if (!MakesIcons()) return;
  factory_ = std::make_unique<VtIconFactory>();
  VtStockIcon::factory = factory_.get();
  types_ = std::make_unique<VtFileTypeInit>();
  file_type = types_.get();
}

void MainWindowTest::TearDown() {
  // A window that is gone already is no longer found in its description.
  if (main_window_ && main_window_->xml) {
    GtkWidget* window = glade_xml_get_widget(main_window_->xml, "VantorScannerMainWindow");
    if (window) gtk_widget_destroy(window);
  }
  guitest::Drain();
  file_type = nullptr;
  types_.reset();
  VtStockIcon::factory = nullptr;
  factory_.reset();
  if (had_home_)
    setenv("HOME", saved_home_.c_str(), 1);
  else
    unsetenv("HOME");
  home_.reset();
}

GladeXML* MainWindowTest::LoadMainWindow() {
  main_window_ = std::make_unique<VtGladeInit>(
      TheInstallation().GladeFile("VantorScannerMainWindow.glade").c_str());
  return main_window_->xml;
}

GtkWidget* MainWindowTest::Widget(const char* name) {
  return main_window_ && main_window_->xml ? glade_xml_get_widget(main_window_->xml, name)
                                           : nullptr;
}

std::string MainWindowTest::SettingsFile() const {
  return getMainConf().GetMyVantorIniFile();
}

void MainWindowTest::WriteSettings(const std::function<void(ConfHolder&)>& edit) {
  ConfHolder conf;
  edit(conf);
  ASSERT_TRUE(conf.CreateIniFile(SettingsFile(), ConfHolder::PartAll));
}

}  // namespace apptest

// main() of every GUI test binary: GTK on the test's display, with GLib
// warnings made fatal so that a missing handler or a broken interface file
// fails the test instead of scrolling past.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "app/MainWindow.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

// GTK writes its recently-used list and the choosers' settings into the
// user's folders. A test run gets folders of its own, unless a fixture set
// them up already; the choosers' settings folder exists from the start,
// since GTK 2 leaks a name when it has to create it.
class PrivateUserDirs {
 public:
  PrivateUserDirs() {
    if (getenv("XDG_CONFIG_HOME")) return;
    char tmpl[] = "/tmp/vt-gui-test-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    path_ = tmpl;
    std::error_code ignored;
    std::filesystem::create_directories(path_ + "/config/gtk-2.0", ignored);
    std::filesystem::create_directories(path_ + "/data", ignored);
    std::filesystem::create_directories(path_ + "/cache", ignored);
    setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (path_ + "/cache").c_str(), 1);
  }
  ~PrivateUserDirs() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  PrivateUserDirs(const PrivateUserDirs&) = delete;
  PrivateUserDirs& operator=(const PrivateUserDirs&) = delete;

 private:
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Discovery lists the tests without a display; only running needs one.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return RUN_ALL_TESTS();
  }
  PrivateUserDirs dirs;
  // The program hands a second start over on the session bus: a test must
  // neither reach the desktop's (and a window open there) nor have GIO
  // start one. A test that wants a bus sets up its own.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
  // As the program's start-up does before any window.
  guitest::ResetInstallation();
  WireParts();
  return RUN_ALL_TESTS();
}

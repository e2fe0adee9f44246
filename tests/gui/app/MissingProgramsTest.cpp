// The outside programs of the Help menu and the support page are missing:
// the documentation browser, the desktop opener that stands in for it, the
// mail program and send-pr. Each command returns at once, the window goes
// on working, and the failure is noted on standard error (sending a file
// also tells the user in a notice that nothing was sent).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/StartControls.h"
#include "config/InstallPaths.h"
#include "options/ExternalPrograms.h"
#include "options/OptionsPages.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

using namespace std::chrono_literals;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

bool IsExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::vector<GtkWidget*> Toplevels() {
  std::vector<GtkWidget*> windows;
  GList* list = gtk_window_list_toplevels();
  for (GList* l = list; l; l = l->next) windows.push_back(GTK_WIDGET(l->data));
  g_list_free(list);
  return windows;
}

class MissingProgramsTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    apptest::MainWindowTest::SetUp();
    saved_ = TheInstallation();
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    // A search path with nothing on it: no xdg-open, no sylpheed, no send-pr.
    empty_ = home_->path() + "/empty-bin";
    ASSERT_EQ(mkdir(empty_.c_str(), 0755), 0);
    setenv("PATH", empty_.c_str(), 1);
    const std::string gone = home_->path() + "/not-installed/";
    guitest::ChangeInstallation([&](Installation& i) {
      i.browser = gone + "browser";
      i.mail = gone + "sylpheed";
      i.sendPr = gone + "send-pr";
    });
    before_ = Toplevels();
  }
  void TearDown() override {
    // The notices the commands opened.
    for (GtkWidget* window : Toplevels()) {
      if (std::find(before_.begin(), before_.end(), window) == before_.end())
        gtk_widget_destroy(window);
    }
    guitest::Drain();
    SetInstallation(saved_);
    setenv("PATH", savedPath_.c_str(), 1);
    apptest::MainWindowTest::TearDown();
  }

  // Runs `command` as the window runs it; returns what went to standard
  // error. The command must be back well within the deadline, and the main
  // loop must still dispatch afterwards.
  std::string RunsWithoutBlocking(const std::function<void()>& command) {
    CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    command();
    const auto took = std::chrono::steady_clock::now() - start;
    bool dispatched = false;
    g_idle_add(
        [](gpointer data) -> gboolean {
          *static_cast<bool*>(data) = true;
          return FALSE;
        },
        &dispatched);
    EXPECT_TRUE(guitest::WaitFor([&dispatched] { return dispatched; }));
    EXPECT_LT(took, 5s) << "the command waited";
    return GetCapturedStderr();
  }

  Installation saved_;
  std::string savedPath_;
  std::string empty_;
  std::vector<GtkWidget*> before_;
};

TEST_F(MissingProgramsTest, HelpContentsWithoutABrowser) {
  if (IsExecutable(paths::Browser)) GTEST_SKIP() << paths::Browser << " is installed here";
  // The shell that runs the command in the background reports the missing
  // opener itself, perhaps only after the handler has returned.
  RunsWithoutBlocking([] { on_ContentsItem_activate(nullptr, nullptr); });
}

TEST_F(MissingProgramsTest, SupportCommandsWithoutTheirPrograms) {
  const std::string file = home_->path() + "/suspicious.exe";
  ASSERT_TRUE(apptest::WriteFile(file, "MZ\n"));
  const struct {
    const char* what;
    std::function<void()> command;
    const char* program;  // the one named on standard error
  } cases[] = {
      {"bug report", [] { on_BugReportButton_clicked(nullptr, nullptr); }, "sylpheed"},
      {"support page", [] { on_RequestToSupportButton_clicked(nullptr, nullptr); }, "xdg-open"},
      {"forum", [] { on_ForumButton_clicked(nullptr, nullptr); }, "xdg-open"},
      {"home page", [] { on_VantorComButton_clicked(nullptr, nullptr); }, "xdg-open"},
      {"send a file", [&file] { SendFileForAnalysis(file); }, "send-pr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string err = RunsWithoutBlocking(c.command);
    EXPECT_NE(err.find("cannot start"), std::string::npos) << err;
    EXPECT_NE(err.find(c.program), std::string::npos) << err;
  }
  EXPECT_EQ(apptest::ReadFile(file), "MZ\n");
}

}  // namespace

// The quarantine at start-up: a move that a crash cut short (a real
// process killed at the step) is put in order and told in a window that
// leaves the program usable; a store in order shows nothing; a folder that
// cannot be used is said on the status bar.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <glib.h>

#include <algorithm>

#include "app/MainWindow.h"
#include "config/ProgramSettings.h"
#include "quarantine/StartUp.h"
#include "quarantine/UserStore.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/quarantine/QuarantineFixture.h"
#include "widgets/DisplayText.h"

namespace qguitest {
namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

class StartUpTest : public QuarantineTest {
 protected:
  // Runs a move of `path` that kills itself at `step`; true when it died
  // by the signal there.
  bool CrashedMove(const std::string& step, const std::string& path) {
    const std::string store = Folder();
    std::vector<std::string> args = {VT_CRASH_HELPER, step, "1", "move", store, path, "Vt.Crash"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    gint status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                      nullptr, &status, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
};

TEST_F(StartUpTest, AMoveCutShortIsPutInOrderAndTold) {
  struct Case {
    const char* step;
    bool told;  // only a half-written record of nothing: nothing to tell
  };
  const Case cases[] = {
      {"record-temp", false}, {"record-in-place", true}, {"renamed", true}, {"sealed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string path = tree_ / (std::string("crash-") + c.step + ".com");
    const std::string bytes = std::string("bytes of ") + c.step;
    ASSERT_TRUE(WriteFile(path, bytes));
    // The program's own store is closed, as after a crash.
    quarantine::ForgetUserStore();
    ASSERT_TRUE(mkdir(Folder().c_str(), 0700) == 0 || errno == EEXIST);
    ASSERT_TRUE(CrashedMove(c.step, path));

    GtkWidget* notes = quarantine::StartUpQuarantine(window_, sb_label);
    guitest::Drain();
    // The file is in exactly one place, whole.
    const std::vector<std::string> quarantined = QuarantinedPaths();
    const bool inStore =
        std::find(quarantined.begin(), quarantined.end(), path) != quarantined.end();
    EXPECT_NE(inStore, Exists(path));
    if (!inStore) {
      EXPECT_EQ(ReadFile(path), bytes);
    }
    if (!c.told) {
      EXPECT_EQ(notes, nullptr);
      continue;
    }
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(notes));
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(notes)));
    const std::string text = DialogText(notes);
    EXPECT_EQ(text.rfind("The quarantine found changes that were cut short", 0), 0u) << text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    gtk_button_clicked(GTK_BUTTON(Button(notes, "Close")));
    guitest::Drain();
    EXPECT_EQ(WindowTitled("Quarantine"), nullptr);

    // Once in order, the next start says nothing.
    quarantine::ForgetUserStore();
    EXPECT_EQ(quarantine::StartUpQuarantine(window_, sb_label), nullptr);
  }
}

TEST_F(StartUpTest, AStoreInOrderShowsNothing) {
  const std::size_t pushed = StatusTexts().size();
  EXPECT_EQ(quarantine::StartUpQuarantine(window_, sb_label), nullptr);
  EXPECT_EQ(StatusTexts().size(), pushed);
  struct stat st;
  ASSERT_EQ(stat(Folder().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(StartUpTest, AFolderThatCannotBeUsedIsSaidOnTheStatusBar) {
  ASSERT_TRUE(WriteFile(tree_ / "plain", "no folder"));
  TheProgramSettings().Set(ProgramKeys::kQuarantineFolder, tree_ / "plain/q");
  EXPECT_EQ(quarantine::StartUpQuarantine(window_, sb_label), nullptr);
  EXPECT_EQ(StatusBarText().rfind("The quarantine cannot be used: ", 0), 0u) << StatusBarText();
  EXPECT_NE(StatusBarText().find(tree_ / "plain/q"), std::string::npos) << StatusBarText();
}

}  // namespace
}  // namespace qguitest

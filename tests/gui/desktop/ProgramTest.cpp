// The whole program at the desktop: its command line, a second start that
// hands its paths to the window already open (the real program as a second
// process on a session bus of the test's own), and the targets, ticks,
// window size and pane position that come back at the next start.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/StartControls.h"
#include "cli/ScanCommand.h"
#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "config/ProgramSettings.h"
#include "desktop/CommandLine.h"
#include "targets/FileList.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/app/MainWindowFixture.h"
#include "tests/gui/desktop/DesktopTest.h"

namespace {
// Every start-up that the program said is complete.
std::vector<std::string> StartupsCompleted;
}  // namespace

// This definition takes the program's calls and hands them on to GDK's.
extern "C" void gdk_notify_startup_complete_with_id(const gchar* id) {
  using Complete = void (*)(const gchar*);
  static const Complete real =
      reinterpret_cast<Complete>(dlsym(RTLD_NEXT, "gdk_notify_startup_complete_with_id"));
  StartupsCompleted.push_back(id ? id : "");
  real(id);
}

namespace {

using desktoptest::AsyncChild;
using desktoptest::Strings;
using desktoptest::TargetRows;
using desktoptest::WaitUntil;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class ProgramTest : public apptest::MainWindowTest {
 protected:
  bool MakesIcons() const override { return false; }

  void SetUp() override {
    MainWindowTest::SetUp();
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    for (const char* dir : {"d1", "d2", "d3", "caller", "caller/mine", "other", "other/theirs"})
      ASSERT_EQ(mkdir(Home(dir).c_str(), 0700), 0) << dir;
    WriteSettings([this](ConfHolder& conf) {
      conf.GetValueV("GUI_DefaultPaths").assign({Home("d1"), Home("d2"), Home("d3")});
    });
    getMainConf() = ConfHolder();
  }
  void TearDown() override {
    if (chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << cwd_;
    MainWindowTest::TearDown();
  }

  std::string Home(const std::string& name) const { return home_->path() + "/" + name; }

  // A start of the program from the folder `cwd`, as a shell starts it.
  int Start(const std::string& cwd, const Strings& args, const std::function<void()>& script) {
    EXPECT_EQ(chdir(cwd.c_str()), 0);
    setenv("PWD", cwd.c_str(), 1);
    return desktoptest::RunProgram(args, script);
  }

  // What a later process of the program finds: nothing of this one's
  // memory, only the files.
  void AsIfANewProcess() {
    ForgetProgramSettings();
    getMainConf() = ConfHolder();
  }

  // What a start from a file manager or a shell gives a program: the
  // session bus, and no display (it needs none to hand over).
  Strings ChildEnvironment() const {
    return {"HOME=" + home_->path(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
            std::string("DBUS_SESSION_BUS_ADDRESS=") + getenv("DBUS_SESSION_BUS_ADDRESS")};
  }

  // A click on the check box of the target row `row`.
  static void ClickBox(const char* row) {
    GtkTreeViewColumn* column = gtk_tree_view_get_column(GetFileView(), 0);
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    g_signal_emit_by_name(cells->data, "toggled", row);
    g_list_free(cells);
  }

  GtkWidget* MainWidget(const char* name) {
    return glade_xml_get_widget(glade_get_widget_tree(VantorScannerMainWindow), name);
  }

  std::string cwd_;
};

TEST_F(ProgramTest, ASecondStartHandsItsPathsToTheWindowWhichComesToTheFront) {
  desktoptest::SessionBus bus;
  const int status = Start(Home("caller"), {"--", "mine"}, [&] {
    // The first start's own path, taken in the folder it was started in.
    EXPECT_TRUE(WaitUntil([&] {
      return TargetRows() == Strings{"- " + Home("d1"), "- " + Home("d2"), "- " + Home("d3"),
                                     "x " + Home("caller/mine")};
    })) << testing::PrintToString(TargetRows());

    // The user has gone on to another window, which covers this one.
    GtkWidget* cover = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(cover), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(cover), 1280, 1024);
    gtk_widget_show(cover);
    ASSERT_TRUE(desktoptest::Focus(cover));
    ASSERT_TRUE(desktoptest::StackedAbove(cover, VantorScannerMainWindow));

    // From another folder, with a path that is not there, by a launcher
    // that shows the start as busy until its window is up.
    const std::string startup =
        "vt-launcher-7_TIME" + std::to_string(desktoptest::ServerTime(VantorScannerMainWindow));
    Strings env = ChildEnvironment();
    env.push_back("DESKTOP_STARTUP_ID=" + startup);
    StartupsCompleted.clear();
    AsyncChild second({desktoptest::ProgramFile(), "--", "theirs", "gone"}, env, Home("other"));
    EXPECT_EQ(second.Wait(), 0) << second.Errors();
    EXPECT_EQ(second.Errors(),
              "VantorGUI_Unix: " + desktop::MissingPathText(Home("other/gone")) + "\n");
    EXPECT_TRUE(WaitUntil([&] {
      return TargetRows() == Strings{"- " + Home("d1"), "- " + Home("d2"), "- " + Home("d3"),
                                     "- " + Home("caller/mine"), "x " + Home("other/theirs")};
    })) << testing::PrintToString(TargetRows());
    EXPECT_EQ(guitest::StatusBarText(sb_label), desktop::MissingPathText(Home("other/gone")));
    EXPECT_TRUE(WaitUntil([] { return gtk_window_is_active(GTK_WINDOW(VantorScannerMainWindow)); }))
        << "the window did not get the focus";
    EXPECT_TRUE(desktoptest::StackedAbove(VantorScannerMainWindow, cover));
    EXPECT_EQ(StartupsCompleted, Strings{startup}) << "the launcher would show the start as busy";

    // A start that only asks for help gets it on its own terminal, and
    // the window hears nothing of it.
    AsyncChild helped({desktoptest::ProgramFile(), "--help"}, ChildEnvironment(), Home("other"));
    EXPECT_EQ(helped.Wait(), 0);
    EXPECT_NE(helped.Output().find("--scan"), std::string::npos) << helped.Output();
    guitest::Drain();
    EXPECT_EQ(TargetRows().back(), "x " + Home("other/theirs"));
    gtk_widget_destroy(cover);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(ProgramTest, CommandLinesThatAskForNoWindowEndAtOnce) {
  const std::string config = Home("config");
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const std::string data = Home("data");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  const struct {
    Strings args;
    int status;
    const char* out;  // a part of standard output
    const char* err;  // a part of standard error
  } cases[] = {
      {{"--help"}, 0, "--scan", ""},
      {{"--version"}, 0, "VantorGUI_Unix " VT_PROGRAM_VERSION "\n", ""},
      {{"--bogus"}, 1, "", "--bogus"},
      {{"--add-file-manager-actions"}, 0, "Thunar", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.at(0));
    Strings all{"VantorGUI_Unix"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(VtMain(static_cast<int>(all.size()), argv.data()), c.status);
    const std::string out = GetCapturedStdout();
    const std::string err = GetCapturedStderr();
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    EXPECT_EQ(VantorScannerMainWindow, nullptr) << "a window was opened";
  }
  EXPECT_TRUE(apptest::ReadFile(config + "/Thunar/uca.xml").find("vantorgui-unix-scan") !=
              std::string::npos);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
}

// From a terminal without a display (over ssh, from cron) the program
// says what is missing and ends; it does not wait for a window.
TEST_F(ProgramTest, AStartWithoutADisplaySaysWhyAndEnds) {
  const struct {
    const char* display;  // DISPLAY, or nothing
    Strings args;
    const char* said;
  } cases[] = {
      {nullptr, {}, "VantorGUI_Unix: no display to open: DISPLAY is not set\n"},
      {"", {}, "VantorGUI_Unix: no display to open: DISPLAY is not set\n"},
      {":4711", {}, "VantorGUI_Unix: cannot open the display :4711\n"},
      {nullptr, {"--display=:4712"}, "VantorGUI_Unix: cannot open the display :4712\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    Strings env = ChildEnvironment();
    if (c.display) env.push_back(std::string("DISPLAY=") + c.display);
    Strings args{desktoptest::ProgramFile()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    AsyncChild start(args, env, Home("caller"));
    EXPECT_EQ(start.Wait(), 1);
    EXPECT_EQ(start.Errors(), c.said);
  }
}

// A task bar shows the window's icon beside its title: the program's own,
// as the menu entry names it, for every window it opens.
TEST_F(ProgramTest, ItsWindowsCarryTheProgramsIcon) {
  EXPECT_EQ(Start(Home("caller"), {},
                  [] {
                    const gchar* icon = gtk_window_get_default_icon_name();
                    EXPECT_STREQ(icon, "vantorgui");
                  }),
            0);
}

TEST_F(ProgramTest, WhatTheUserChangedComesBackAtTheNextStart) {
  const std::string added = Home("added by hand.txt");
  ASSERT_TRUE(apptest::WriteFile(added, "x"));
  // The first start: a target added, one unticked, one removed; the
  // window made smaller and the pane moved.
  EXPECT_EQ(Start(Home("caller"), {},
                  [&] {
                    apptest::AnswerChooser(added);
                    gtk_button_clicked(GTK_BUTTON(MainWidget("AddButton")));
                    ASSERT_TRUE(WaitUntil([] { return TargetRows().size() == 4; }));
                    ClickBox("1");
                    GtkTreePath* row = gtk_tree_path_new_from_indices(2, -1);
                    gtk_tree_selection_select_path(gtk_tree_view_get_selection(GetFileView()), row);
                    gtk_tree_path_free(row);
                    gtk_button_clicked(GTK_BUTTON(MainWidget("DeleteButton")));
                    gtk_window_resize(GTK_WINDOW(VantorScannerMainWindow), 700, 560);
                    gtk_paned_set_position(GTK_PANED(MainWidget("MainPaned")), 150);
                    EXPECT_TRUE(WaitUntil([] {
                      int width = 0, height = 0;
                      gtk_window_get_size(GTK_WINDOW(VantorScannerMainWindow), &width, &height);
                      return width == 700 && height == 560;
                    }));
                    guitest::Drain();
                  }),
            0);
  const Strings left_so{"x " + Home("d1"), "- " + Home("d2"), "x " + added};

  AsIfANewProcess();
  EXPECT_EQ(
      Start(Home("caller"), {},
            [&] {
              EXPECT_EQ(TargetRows(), left_so);
              EXPECT_TRUE(WaitUntil([] { return gtk_widget_get_mapped(VantorScannerMainWindow); }));
              EXPECT_TRUE(WaitUntil([] {
                int width = 0, height = 0;
                gtk_window_get_size(GTK_WINDOW(VantorScannerMainWindow), &width, &height);
                return width == 700 && height == 560;
              })) << "the window's size did not come back";
              EXPECT_EQ(gtk_paned_get_position(GTK_PANED(MainWidget("MainPaned"))), 150);
            }),
      0);

  // A start with paths: this session's targets only, even when the user
  // then ticks a target by hand (which is kept).
  AsIfANewProcess();
  EXPECT_EQ(Start(Home("caller"), {"--", "mine"},
                  [&] {
                    EXPECT_TRUE(WaitUntil([&] {
                      return TargetRows() == Strings{"- " + Home("d1"), "- " + Home("d2"),
                                                     "- " + added, "x " + Home("caller/mine")};
                    })) << testing::PrintToString(TargetRows());
                    ClickBox("0");
                  }),
            0);
  AsIfANewProcess();
  EXPECT_EQ(Start(Home("caller"), {}, [&] { EXPECT_EQ(TargetRows(), left_so); }), 0);

  // The defaults of the working folder are the defaults still: a new one
  // shows, ticked, and one that was removed stays removed.
  WriteSettings([this](ConfHolder& conf) {
    conf.GetValueV("GUI_DefaultPaths").assign({Home("d1"), Home("d2"), Home("d3"), Home("other")});
  });
  AsIfANewProcess();
  EXPECT_EQ(Start(Home("caller"), {},
                  [&] {
                    EXPECT_EQ(TargetRows(), (Strings{"x " + Home("d1"), "- " + Home("d2"),
                                                     "x " + Home("other"), "x " + added}));
                  }),
            0);
}

// The scheduled scan and the scan command without paths scan the targets
// the window was left with: they read what it keeps.
TEST_F(ProgramTest, TheScanWithoutAWindowTakesTheTargetsTheWindowWasLeftWith) {
  const std::string work = paths::WorkDir;
  WriteSettings([&](ConfHolder& conf) {
    conf.GetValueV("GUI_DefaultPaths").assign({work + "docs", work + "mail", Home("d1")});
  });
  getMainConf() = ConfHolder();
  const std::string added = Home("added.txt");
  ASSERT_TRUE(apptest::WriteFile(added, "x"));
  EXPECT_EQ(Start(Home("caller"), {},
                  [&] {
                    ASSERT_EQ(TargetRows(), (Strings{"x docs", "x mail", "x " + Home("d1")}));
                    GtkTreePath* row = gtk_tree_path_new_from_indices(0, -1);
                    gtk_tree_selection_select_path(gtk_tree_view_get_selection(GetFileView()), row);
                    gtk_tree_path_free(row);
                    gtk_button_clicked(GTK_BUTTON(MainWidget("DeleteButton")));
                    ClickBox("0");
                    apptest::AnswerChooser(added);
                    gtk_button_clicked(GTK_BUTTON(MainWidget("AddButton")));
                    EXPECT_TRUE(WaitUntil([&] {
                      return TargetRows() == Strings{"- mail", "x " + Home("d1"), "x " + added};
                    })) << testing::PrintToString(TargetRows());
                  }),
            0);
  AsIfANewProcess();
  ASSERT_TRUE(getMainConf().SetAllVariablesFromIniFile(nullptr));
  EXPECT_EQ(scancommand::SavedTargets(getMainConf(), TheProgramSettings()),
            (std::deque<std::string>{Home("d1"), added}));
}

}  // namespace

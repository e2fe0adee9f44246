// Files and folders dropped on the main window: real drags through the
// test display (the pointer moved and pressed by xdotool, from a drag
// source of the test's own), and the drop handler's work with awkward
// names and items that are not local files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "app/DesktopWindow.h"
#include "app/MainWindow.h"
#include "config/ConfHolder.h"
#include "config/ProgramSettings.h"
#include "desktop/CommandLine.h"
#include "targets/FileList.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/app/MainWindowFixture.h"
#include "tests/gui/desktop/DesktopTest.h"

namespace {

using desktoptest::AsyncChild;
using desktoptest::Strings;
using desktoptest::TargetRows;
using desktoptest::WaitUntil;

std::string Uri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

// A drag from another program, as from a file manager: the drag source
// of the test's own (a process of its own), the pointer moved and pressed
// through the X server by xdotool.
class Drag {
 public:
  explicit Drag(const Strings& uris, const char* option = nullptr) {
    Strings args{VT_DRAG_SOURCE};
    if (option) args.push_back(option);
    args.insert(args.end(), uris.begin(), uris.end());
    source_ = std::make_unique<AsyncChild>(args, Display(), "/");
    EXPECT_TRUE(Said("ready")) << source_->Errors();
  }

  // Drags from the source's window to the middle of `target` and drops
  // there; the source's last word ("end copy", ...).
  std::string To(GtkWidget* target) {
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(target), &x, &y);
    GtkAllocation box;
    gtk_widget_get_allocation(target, &box);
    if (!gtk_widget_get_has_window(target)) {
      x += box.x;
      y += box.y;
    }
    const std::string to_x = std::to_string(x + box.width / 2);
    const std::string to_y = std::to_string(y + box.height / 2);
    // Pressed and moved past the drag threshold: the drag begins...
    Pointer({"mousemove", "60", "30", "mousedown", "1", "mousemove", "80", "45"});
    EXPECT_TRUE(Said("begin")) << "no drag began";
    // ...over the target, held until the target has answered...
    Pointer({"mousemove", to_x, to_y});
    EXPECT_TRUE(WaitUntil([&] { return motions_ > 0; })) << "the drag never reached the target";
    guitest::Drain();
    // ...and let go.
    Pointer({"mousemove", std::to_string(x + box.width / 2 + 3), to_y, "mouseup", "1"});
    EXPECT_EQ(source_->Wait(), 0) << source_->Errors();
    const std::string out = source_->Output();
    const std::string::size_type end = out.rfind("end ");
    return end == std::string::npos ? std::string() : out.substr(end, out.find('\n', end) - end);
  }

  // Counts the motions the target hears of.
  void Watch(GtkWidget* target) {
    g_signal_connect(
        target, "drag-motion",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer count) -> gboolean {
          ++*static_cast<int*>(count);
          return FALSE;
        }),
        &motions_);
  }

  bool Deleted() const { return source_->Output().find("delete\n") != std::string::npos; }

 private:
  static Strings Display() {
    Strings env{std::string("DISPLAY=") + getenv("DISPLAY"), "PATH=/usr/bin:/bin"};
    if (const char* auth = getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + auth);
    return env;
  }
  bool Said(const std::string& line) {
    return WaitUntil([&] { return source_->Output().find(line + "\n") != std::string::npos; });
  }
  static void Pointer(Strings args) {
    args.insert(args.begin(), "xdotool");
    AsyncChild pointer(args, Display(), "/");
    EXPECT_EQ(pointer.Wait(), 0) << pointer.Errors();
  }

  std::unique_ptr<AsyncChild> source_;
  int motions_ = 0;
};

class DropTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_NE(LoadMainWindow(), nullptr);
    getMainConf().GetValueV("GUI_DefaultPaths").assign({Home("kept")});
    for (const char* name : {"kept", "a folder", "two"})
      ASSERT_EQ(mkdir(Home(name).c_str(), 0700), 0);
    ASSERT_TRUE(apptest::WriteFile(Home("one file"), "x"));
    Init(*main_window_);
    // The defaults as the test set them, not as the settings file has them.
    getMainConf().GetValueV("GUI_DefaultPaths").assign({Home("kept")});
    g_object_unref(FileListTable_SetDefault(GetFileView()));
    DesktopWindowInit(main_window_->xml);
    ASSERT_TRUE(WaitUntil([] { return gtk_widget_get_mapped(VantorScannerMainWindow); }));
    guitest::Drain();
  }
  std::string Home(const std::string& name) const { return home_->path() + "/" + name; }
  std::string Status() { return guitest::StatusBarText(Widget("sb_label")); }
};

TEST_F(DropTest, FilesDroppedOnTheListBecomeTickedTargetsAndStayWhereTheyWere) {
  ASSERT_EQ(TargetRows(), Strings{"x " + Home("kept")});
  Drag drag({Uri(Home("one file")), Uri(Home("a folder")), "sftp://host/srv/x",
             "file://elsewhere.example/etc/passwd"});
  drag.Watch(Widget("FileList"));
  EXPECT_EQ(drag.To(Widget("FileList")), "end copy");
  EXPECT_FALSE(drag.Deleted());
  EXPECT_TRUE(WaitUntil([&] { return TargetRows().size() == 3; }));
  EXPECT_EQ(TargetRows(),
            (Strings{"x " + Home("kept"), "x " + Home("one file"), "x " + Home("a folder")}));
  EXPECT_EQ(Status(),
            "Only files and folders on this computer can be scanned; not added: "
            "sftp://host/srv/x, file://elsewhere.example/etc/passwd");
  // Added by hand, so remembered.
  ForgetProgramSettings();
  EXPECT_EQ(TheProgramSettings().Get(ProgramKeys::kAddedTargets),
            (Strings{Home("one file"), Home("a folder")}));
}

TEST_F(DropTest, AFolderDroppedAnywhereOnTheWindowBecomesATarget) {
  Drag drag({Uri(Home("two"))});
  drag.Watch(VantorScannerMainWindow);
  EXPECT_EQ(drag.To(Widget("ResultView")), "end copy");
  EXPECT_TRUE(WaitUntil([&] { return TargetRows().size() == 2; }));
  EXPECT_EQ(TargetRows(), (Strings{"x " + Home("kept"), "x " + Home("two")}));
  EXPECT_FALSE(drag.Deleted());
}

// A source that offers to have its files moved gets them linked: a move
// would have it delete them once the drop is done.
TEST_F(DropTest, ADropNeverTakesTheFilesAway) {
  Drag drag({Uri(Home("one file"))}, "--move-or-link");
  drag.Watch(Widget("FileList"));
  EXPECT_EQ(drag.To(Widget("FileList")), "end link");
  EXPECT_FALSE(drag.Deleted());
  EXPECT_TRUE(WaitUntil([&] { return TargetRows().size() == 2; }));
  EXPECT_EQ(TargetRows(), (Strings{"x " + Home("kept"), "x " + Home("one file")}));
}

TEST_F(DropTest, TheDropKeepsTheBytesOfEveryNameAndAddsNoPathTwice) {
  const Strings names{"with blank",        "quote'single", "$(touch x) `id`", "-rf",
                      "odd\xff\xfe bytes", "50%25 off",    "hash#name"};
  Strings uris;
  Strings rows{"- " + Home("kept")};
  for (const std::string& name : names) {
    ASSERT_TRUE(apptest::WriteFile(Home(name), "x")) << name;
    uris.push_back(Uri(Home(name)));
    rows.push_back("x " + Home(name));
  }
  // The default, unticked by the user, is dropped again: it is ticked, not
  // added twice; so is a spelling of it with a trailing slash.
  GtkTreeViewColumn* column = gtk_tree_view_get_column(GetFileView(), 0);
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  g_signal_emit_by_name(cells->data, "toggled", "0");
  g_list_free(cells);
  ASSERT_EQ(TargetRows(), Strings{"- " + Home("kept")});
  uris.push_back(Uri(Home("kept")) + "/");
  const DropOutcome outcome = AddDroppedTargets(uris);
  EXPECT_TRUE(outcome.refused.empty());
  rows[0] = "x " + Home("kept");
  EXPECT_EQ(TargetRows(), rows);
  EXPECT_EQ(Status(), "") << "a message for a drop that was all local";
  // What the names look like in the file stays what they are.
  Strings added(outcome.added.begin(), outcome.added.end() - 1);
  Strings paths;
  for (const std::string& name : names) paths.push_back(Home(name));
  EXPECT_EQ(added, paths);
}

TEST_F(DropTest, WhatIsNotALocalFileIsRefusedWithAMessage) {
  const Strings refused{"http://example.com/x.exe", "smb://server/share/file", "not a uri",
                        "file://elsewhere.example/tmp", "file:relative"};
  const DropOutcome outcome = AddDroppedTargets(refused);
  EXPECT_TRUE(outcome.added.empty());
  EXPECT_EQ(outcome.refused, refused);
  EXPECT_EQ(TargetRows(), Strings{"x " + Home("kept")});
  std::string list;
  for (const std::string& uri : refused) list += (list.empty() ? "" : ", ") + uri;
  EXPECT_EQ(Status(), "Only files and folders on this computer can be scanned; not added: " + list);
  // This computer by its name, or no name at all, is this computer.
  const DropOutcome here =
      AddDroppedTargets({"file://localhost" + Home("two"),
                         "file://" + std::string(g_get_host_name()) + Home("one file")});
  EXPECT_TRUE(here.refused.empty());
  EXPECT_EQ(here.added, (std::vector<std::string>{Home("two"), Home("one file")}));
}

}  // namespace

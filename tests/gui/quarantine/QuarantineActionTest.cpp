// The Quarantine button on the rows of real scans: the ticked rows' files
// go into the user's quarantine and their rows stay with the new status; a
// file that cannot go keeps its row with the reason; the window keeps
// drawing while a large file moves, and Cancel leaves the file in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "config/ProgramSettings.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/quarantine/QuarantineFixture.h"

namespace qguitest {
namespace {

using testsupport::Exists;
using testsupport::ListDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

class QuarantineActionTest : public QuarantineTest {
 protected:
  std::map<std::string, quarantine::Entry> EntriesByPath() {
    std::map<std::string, quarantine::Entry> entries;
    if (quarantine::Store* store = Store())
      for (const quarantine::Entry& e : store->List()) entries[e.path] = e;
    return entries;
  }
};

TEST_F(QuarantineActionTest, TheTickedFilesMoveAndTheirRowsStayWithTheNewStatus) {
  ThreeRows();
  const std::string a = ReadFile(tree_ / "a.com");
  const std::string c = ReadFile(tree_ / "c.zip");
  ToggleRow(0);
  ToggleRow(2);
  PressQuarantine();

  EXPECT_FALSE(Exists(tree_ / "a.com"));
  EXPECT_FALSE(Exists(tree_ / "c.zip"));
  EXPECT_TRUE(Exists(tree_ / "b.com"));
  EXPECT_EQ(Rows(), "-|" + tree_ / "a.com|moved to quarantine\n" + "-|" +
                        tree_ / "b.com|infected with Vt.Gui.Other\n" + "-|" +
                        tree_ / "c.zip|moved to quarantine\n");
  // The container's row keeps what was found in it.
  ASSERT_EQ(scantest::ResultRows()[2].children.size(), 1u);
  EXPECT_EQ(scantest::ResultRows()[2].children[0].name, "m.exe");
  EXPECT_EQ(SelectionNumber, 3u);
  EXPECT_EQ(SelectedNumber, 0u);
  EXPECT_FALSE(gtk_widget_get_sensitive(ActionBox));
  EXPECT_TRUE(gtk_widget_get_sensitive(ClearListButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(GetResultTreeView())));

  // Each entry holds its file's bytes, the path as the row named it and
  // the status the row showed as its detection.
  auto entries = EntriesByPath();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[tree_ / "a.com"].detection, "infected with Vt.Gui.Plain");
  EXPECT_EQ(entries[tree_ / "c.zip"].detection, "archive ZIP");
  EXPECT_EQ(ReadFile(Folder() + "/" + entries[tree_ / "a.com"].id), a);
  EXPECT_EQ(ReadFile(Folder() + "/" + entries[tree_ / "c.zip"].id), c);
  struct stat st;
  ASSERT_EQ(stat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(QuarantineActionTest, AFileThatCannotGoKeepsItsTickedRowWithTheReason) {
  Tree(
      "file gone.com \"g \" sig:Vt.Gui.Plain\nfile dir.com \"d \" sig:Vt.Gui.Plain\n"
      "file link.com \"l \" sig:Vt.Gui.Plain\nfile ro/stuck.com \"s \" sig:Vt.Gui.Other\n"
      "file fine.com \"f \" sig:Vt.Gui.Plain\n");
  const std::string stuck = tree_ / "ro/stuck.com";
  // A file that cannot leave its folder: a read-only folder, or for root
  // an immutable file.
  const bool canStick =
      geteuid() != 0 ? chmod((tree_ / "ro").c_str(), 0555) == 0 : scantest::MakeImmutable(stuck);
  Scan({tree_ / "gone.com", tree_ / "dir.com", tree_ / "link.com", stuck, tree_ / "fine.com"});
  ASSERT_EQ(SelectionNumber, 5u);
  // Meanwhile one file went, one became a folder and one a link.
  ASSERT_EQ(unlink((tree_ / "gone.com").c_str()), 0);
  ASSERT_EQ(unlink((tree_ / "dir.com").c_str()), 0);
  ASSERT_EQ(mkdir((tree_ / "dir.com").c_str(), 0755), 0);
  ASSERT_EQ(unlink((tree_ / "link.com").c_str()), 0);
  ASSERT_EQ(symlink((tree_ / "fine.com").c_str(), (tree_ / "link.com").c_str()), 0);
  for (int i = 0; i < 5; ++i) ToggleRow(i);
  PressQuarantine();

  const std::vector<Row> rows = scantest::ResultRows();
  ASSERT_EQ(rows.size(), 5u);
  struct Case {
    std::string path;
    std::string reason;  // part of the status
  };
  std::vector<Case> cases = {{tree_ / "gone.com", std::strerror(ENOENT)},
                             {tree_ / "dir.com", "not a regular file"},
                             {tree_ / "link.com", "is a link"}};
  if (canStick)
    cases.push_back({stuck, geteuid() != 0 ? std::strerror(EACCES) : std::strerror(EPERM)});
  for (const Case& c : cases) {
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.name == c.path; });
    ASSERT_NE(row, rows.end()) << c.path;
    EXPECT_TRUE(row->ticked) << c.path;
    EXPECT_NE(row->status.find(c.path), std::string::npos) << row->status;
    EXPECT_NE(row->status.find(c.reason), std::string::npos) << row->status;
  }
  EXPECT_EQ(rows[4].status, "moved to quarantine");
  EXPECT_FALSE(rows[4].ticked);
  EXPECT_TRUE(Exists(tree_ / "dir.com"));
  EXPECT_EQ(testsupport::LinkTarget(tree_ / "link.com"), tree_ / "fine.com");
  if (canStick) {
    EXPECT_TRUE(Exists(stuck));
  }
  EXPECT_EQ(QuarantinedPaths(), std::vector<std::string>{tree_ / "fine.com"});
  EXPECT_EQ(SelectedNumber, canStick ? 4u : 3u);
  EXPECT_TRUE(gtk_widget_get_sensitive(ActionBox));

  // Once the file is back, a second try records what the scan found, not
  // the reason the first try showed.
  ASSERT_TRUE(WriteFile(tree_ / "gone.com", "g again"));
  PressQuarantine();
  bool found = false;
  if (quarantine::Store* store = Store()) {
    for (const quarantine::Entry& e : store->List()) {
      if (e.path != tree_ / "gone.com") continue;
      found = true;
      EXPECT_EQ(e.detection, "infected with Vt.Gui.Plain");
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(scantest::ResultRows()[0].status, "moved to quarantine");
}

// The probe runs from the main loop: it can only run while the move is
// under way if the move runs the loop.
struct MidMove {
  std::string path;
  std::string folder;
  bool ran = false;
  bool originalGone = false;
  std::size_t storeFiles = 0;
  bool progressShown = false;
  std::string progressText;
  bool resultsLocked = false;
};

gboolean ProbeMidMove(gpointer data) {
  auto* probe = static_cast<MidMove*>(data);
  probe->ran = true;
  probe->originalGone = !Exists(probe->path);
  probe->storeFiles = ListDir(probe->folder).size();
  GtkWidget* progress = WindowTitled("Moving to the quarantine");
  probe->progressShown = progress != nullptr;
  if (progress) probe->progressText = DialogText(progress);
  probe->resultsLocked = !gtk_widget_get_sensitive(GTK_WIDGET(GetResultTreeView())) &&
                         !gtk_widget_get_sensitive(ActionBox);
  return FALSE;
}

TEST_F(QuarantineActionTest, TheWindowKeepsDrawingWhileALargeFileMoves) {
  const std::string big = tree_ / "big.com";
  ASSERT_TRUE(WriteFile(big, scantest::Pattern("Vt.Gui.Plain") + std::string(8u << 20, 'x')));
  Scan({big});
  ToggleRow(0);
  MidMove probe;
  probe.path = big;
  probe.folder = Folder();
  g_idle_add(ProbeMidMove, &probe);
  PressQuarantine();

  ASSERT_TRUE(probe.ran);
  // Renamed into the store, its digest not yet taken: the record is still
  // pending, so there is no complete entry yet.
  EXPECT_TRUE(probe.originalGone);
  EXPECT_EQ(probe.storeFiles, 2u);  // the content and its pending record
  EXPECT_TRUE(probe.progressShown);
  EXPECT_NE(probe.progressText.find(big + " (1 of 1)"), std::string::npos) << probe.progressText;
  EXPECT_TRUE(probe.resultsLocked);
  EXPECT_EQ(QuarantinedPaths(), std::vector<std::string>{big});
  EXPECT_EQ(WindowTitled("Moving to the quarantine"), nullptr);
  EXPECT_EQ(Rows(), "-|" + big + "|moved to quarantine\n");
}

gboolean PressCancel(gpointer) {
  GtkWidget* progress = WindowTitled("Moving to the quarantine");
  GtkWidget* cancel = progress ? Button(progress, "Cancel") : nullptr;
  if (!cancel) {
    ADD_FAILURE() << "no progress window with Cancel";
    return FALSE;
  }
  gtk_button_clicked(GTK_BUTTON(cancel));
  return FALSE;
}

TEST_F(QuarantineActionTest, CancelLeavesTheFileWhereItWasAndTriesNoMore) {
  ThreeRows();
  // A file with a second name is copied, which can be cancelled.
  ASSERT_EQ(link((tree_ / "a.com").c_str(), (tree_ / "a-too.com").c_str()), 0);
  const std::string a = ReadFile(tree_ / "a.com");
  ToggleRow(0);
  ToggleRow(1);
  const std::string before = Rows();
  g_idle_add(PressCancel, nullptr);
  PressQuarantine();

  EXPECT_EQ(ReadFile(tree_ / "a.com"), a);
  struct stat one, two;
  ASSERT_EQ(stat((tree_ / "a.com").c_str(), &one), 0);
  ASSERT_EQ(stat((tree_ / "a-too.com").c_str(), &two), 0);
  EXPECT_EQ(one.st_ino, two.st_ino);
  EXPECT_EQ(one.st_nlink, 2u);
  EXPECT_TRUE(Exists(tree_ / "b.com"));
  EXPECT_EQ(ListDir(Folder()), std::vector<std::string>{});
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(SelectedNumber, 2u);
  EXPECT_TRUE(gtk_widget_get_sensitive(ActionBox));
}

TEST_F(QuarantineActionTest, AQuarantineThatCannotBeUsedIsSaidAndNothingMoves) {
  ThreeRows();
  ASSERT_TRUE(WriteFile(tree_ / "plain", "a file, no folder"));
  TheProgramSettings().Set(ProgramKeys::kQuarantineFolder, tree_ / "plain/quarantine");
  ToggleRow(0);
  const std::string before = Rows();
  Seen seen;
  ClickInNextDialog("Close", &seen);
  PressQuarantine();

  ASSERT_TRUE(seen.shown);
  EXPECT_NE(seen.text.find("No file was moved to the quarantine."), std::string::npos) << seen.text;
  EXPECT_NE(seen.text.find(tree_ / "plain/quarantine"), std::string::npos) << seen.text;
  EXPECT_NE(seen.text.find(std::strerror(ENOTDIR)), std::string::npos) << seen.text;
  EXPECT_EQ(Rows(), before);
  EXPECT_TRUE(Exists(tree_ / "a.com"));
}

}  // namespace
}  // namespace qguitest

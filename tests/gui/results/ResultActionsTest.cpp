// Ticking, Select all, Delete and Clear on the rows of real scans, and what
// AddItem and ChangeResult do on their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "results/DeleteQuestion.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"

namespace scantest {
namespace {

class ResultActionsTest : public ScanWindowTest {
 protected:
  void Scan(const std::vector<std::string>& targets) {
    SetTargets(targets);
    CaptureFd quiet(1);
    ASSERT_TRUE(ScanToEnd());
  }

  // Three top-level rows, the last an archive with nested rows.
  void ThreeRows() {
    Tree(
        "file a.com \"a \" sig:Vt.Gui.Plain\n"
        "file b.com \"b \" sig:Vt.Gui.Other\n"
        "file @m \"m \" sig:Vt.Gui.Plain\n"
        "archive zip @inner.zip @m=m.exe\n"
        "archive zip c.zip @inner.zip=inner.zip\n"
        "file z \"z\"\n");
    Scan({tree_.path()});
    ASSERT_EQ(Outline(ResultRows()), tree_ / "a.com|infected with Vt.Gui.Plain\n" +
                                         tree_ / "b.com|infected with Vt.Gui.Other\n" +
                                         tree_ /
                                             "c.zip|archive ZIP\n"
                                             "  inner.zip|archive ZIP\n"
                                             "    m.exe|infected with Vt.Gui.Plain\n");
  }

  std::string SelectAllLabel() { return gtk_label_get_text(GTK_LABEL(SelectAllButtonLabel)); }
  std::string SelectAllIcon() {
    gchar* stock = nullptr;
    GtkIconSize size;
    gtk_image_get_stock(GTK_IMAGE(SelectAllButtonIcon), &stock, &size);
    return stock ? stock : "";
  }
  bool ActionsSensitive() { return gtk_widget_get_sensitive(ActionBox); }
};

TEST_F(ResultActionsTest, SelectAllTicksTheTopLevelRowsOnly) {
  ThreeRows();
  gtk_button_clicked(GTK_BUTTON(SelectAllButton));
  const auto rows = ResultRows();
  for (const Row& row : rows) EXPECT_TRUE(row.ticked) << row.name;
  EXPECT_FALSE(rows[2].children[0].ticked);
  EXPECT_FALSE(rows[2].children[0].children[0].ticked);
  EXPECT_TRUE(ActionsSensitive());
  EXPECT_EQ(SelectAllLabel(), "UnSelect all");
  EXPECT_EQ(SelectAllIcon(), "gtk-go-down");
  EXPECT_EQ(SelectedNumber, 3u);
  gtk_button_clicked(GTK_BUTTON(SelectAllButton));
  for (const Row& row : ResultRows()) EXPECT_FALSE(row.ticked);
  EXPECT_FALSE(ActionsSensitive());
  EXPECT_EQ(SelectAllLabel(), "Select all");
  EXPECT_EQ(SelectAllIcon(), "gtk-go-up");
}

TEST_F(ResultActionsTest, TickingByHandFollowsTheCounts) {
  ThreeRows();
  ToggleRow(0);
  ToggleRow(1);
  EXPECT_TRUE(ActionsSensitive());
  EXPECT_EQ(SelectAllLabel(), "Select all");
  ToggleRow(2);  // the last unticked row
  EXPECT_EQ(SelectAllLabel(), "UnSelect all");
  ToggleRow(1);
  EXPECT_EQ(SelectAllLabel(), "UnSelect all");
  EXPECT_TRUE(ActionsSensitive());
  ToggleRow(0);
  ToggleRow(2);
  EXPECT_EQ(SelectedNumber, 0u);
  EXPECT_FALSE(ActionsSensitive());
  EXPECT_EQ(SelectAllLabel(), "Select all");
  // Toggling twice restores the row.
  ToggleRow(0);
  ToggleRow(0);
  EXPECT_FALSE(ResultRows()[0].ticked);
}

TEST_F(ResultActionsTest, DeleteRemovesFilesAndShowsWhyOthersStay) {
  Tree(
      "file gone.com \"g \" sig:Vt.Gui.Plain\nfile del.com \"d \" sig:Vt.Gui.Plain\n"
      "file dir.com \"r \" sig:Vt.Gui.Plain\nfile keep.com \"k \" sig:Vt.Gui.Plain\n"
      "file ro/p.com \"p \" sig:Vt.Gui.Plain\n");
  // A file that cannot be removed: in a read-only folder, or for root an
  // immutable one; where neither works, a file of the kernel's, which the
  // scanner is made to report.
  std::string protectedFile = tree_ / "ro/p.com";
  bool scanned = true;
  if (geteuid() != 0) {
    chmod((tree_ / "ro").c_str(), 0555);
  } else if (!MakeImmutable(protectedFile)) {
    protectedFile = "/proc/version";
    scanned = false;
  }
  if (scanned) {
    Scan({tree_ / "gone.com", tree_ / "del.com", tree_ / "dir.com", protectedFile,
          tree_ / "keep.com"});
  } else {
    Scan({tree_ / "gone.com", tree_ / "del.com", tree_ / "dir.com"});
    Replay(protectedFile + " infected with Vt.Gui.Plain\n");
    Scan({tree_.path()});
    ScanForReal();
    Scan({tree_ / "keep.com"});
  }
  ASSERT_EQ(SelectionNumber, 5u);
  // Meanwhile one file went away, and another became a folder.
  unlink((tree_ / "gone.com").c_str());
  unlink((tree_ / "dir.com").c_str());
  mkdir((tree_ / "dir.com").c_str(), 0755);
  for (int i = 0; i < 4; ++i) ToggleRow(i);
  errno = 0;
  ASSERT_NE(unlink(protectedFile.c_str()), 0);
  const std::string protectedError = std::strerror(errno);

  // Delete asks first; the answer here is the permanent one.
  guitest::AnswerNextDialog(
      [](GtkDialog* question) { gtk_dialog_response(question, kAnswerDeletePermanently); });
  gtk_button_clicked(GTK_BUTTON(Widget("ResultViewDeleteButton")));
  EXPECT_FALSE(Exists(tree_ / "del.com"));
  EXPECT_TRUE(Exists(tree_ / "dir.com"));
  EXPECT_TRUE(Exists(tree_ / "keep.com"));
  EXPECT_TRUE(Exists(protectedFile));
  EXPECT_EQ(Outline(ResultRows()), tree_ / "dir.com|" + std::strerror(EISDIR) + "\n" +
                                       protectedFile + "|" + protectedError + "\n" +
                                       tree_ / "keep.com|infected with Vt.Gui.Plain\n");
  const auto rows = ResultRows();
  EXPECT_TRUE(rows[0].ticked);
  EXPECT_TRUE(rows[1].ticked);
  EXPECT_FALSE(rows[2].ticked);
  EXPECT_EQ(SelectionNumber, 3u);
  EXPECT_EQ(SelectedNumber, 2u);
  EXPECT_TRUE(ActionsSensitive());
  EXPECT_EQ(SelectAllLabel(), "Select all");
  EXPECT_FALSE(FindResult(tree_ / "del.com"));
  EXPECT_TRUE(FindResult(tree_ / "dir.com"));
  // A removed file's object gets a new row when it is found again.
  Tree("file del.com \"d \" sig:Vt.Gui.Plain\n");
  Scan({tree_ / "del.com"});
  EXPECT_EQ(ResultRows().size(), 4u);
}

TEST_F(ResultActionsTest, ANameThatNamesNothingGoesOnlyWhereItsObjectIsKnownToBeGone) {
  // The scanner writes a line break in a name as "?": that name names
  // nothing, while the file is still there.
  const std::string real = tree_ / "bad\nname.com";
  ASSERT_TRUE(WriteFile(real, "b " + Pattern("Vt.Gui.Plain")));
  Tree("file own.com \"o \" sig:Vt.Gui.Plain\n");
  Replay(tree_ / "bad?name.com infected with Vt.Gui.Plain\n" +
         tree_ / "said.com infected with Vt.Gui.Plain\n" + tree_ / "said.com - deleted!\n" +
         tree_ / "own.com infected with Vt.Gui.Plain\n");
  Scan({tree_.path()});
  ASSERT_EQ(ResultRows().size(), 3u);
  // The file whose name was its own goes away behind the window's back.
  unlink((tree_ / "own.com").c_str());
  for (int i = 0; i < 3; ++i) ToggleRow(i);
  guitest::AnswerNextDialog(
      [](GtkDialog* question) { gtk_dialog_response(question, kAnswerDeletePermanently); });
  gtk_button_clicked(GTK_BUTTON(Widget("ResultViewDeleteButton")));
  EXPECT_TRUE(Exists(real));
  EXPECT_EQ(Outline(ResultRows()),
            tree_ / "bad?name.com|" + std::string(std::strerror(ENOENT)) + "\n");
  EXPECT_EQ(SelectionNumber, 1u);
  EXPECT_EQ(SelectedNumber, 1u);
}

TEST_F(ResultActionsTest, ClearEmptiesTheTreeAndTouchesNoFile) {
  ThreeRows();
  ToggleRow(0);
  gtk_button_clicked(GTK_BUTTON(ClearListButton));
  EXPECT_TRUE(ResultRows().empty());
  EXPECT_TRUE(ResultList.empty());
  EXPECT_EQ(SelectionNumber, 0u);
  EXPECT_EQ(SelectedNumber, 0u);
  EXPECT_FALSE(gtk_widget_get_sensitive(SelectAllButton));
  EXPECT_FALSE(gtk_widget_get_sensitive(ClearListButton));
  EXPECT_FALSE(ActionsSensitive());
  EXPECT_EQ(SelectAllLabel(), "Select all");
  for (const char* name : {"a.com", "b.com", "c.zip", "z"}) EXPECT_TRUE(Exists(tree_ / name));
  // The next scan's first row counts from 0 again.
  Scan({tree_ / "a.com"});
  EXPECT_EQ(SelectionNumber, 1u);
  EXPECT_TRUE(gtk_widget_get_sensitive(SelectAllButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(ClearListButton));
}

TEST_F(ResultActionsTest, AddItemDoesNothingDuringACureRun) {
  Cureing = true;
  GtkTreeIter iter;
  EXPECT_EQ(AddItem(ResultStore, &iter, nullptr, tree_ / "x", "infected", false), 0);
  Cureing = false;
  EXPECT_TRUE(ResultRows().empty());
  EXPECT_TRUE(ResultList.empty());
  EXPECT_EQ(SelectionNumber, 0u);
  EXPECT_FALSE(gtk_widget_get_sensitive(ClearListButton));
  EXPECT_EQ(AddItem(ResultStore, &iter, nullptr, tree_ / "x", "infected", false), 1);
  EXPECT_EQ(ResultRows().size(), 1u);
}

TEST_F(ResultActionsTest, ChangeResultTouchesTopLevelRowsOnly) {
  // An archive with a member of its own name.
  Tree("file @c \"c \" sig:Vt.Gui.Plain\narchive zip c.zip @c=c.zip\n");
  Scan({tree_ / "c.zip"});
  ASSERT_EQ(Outline(ResultRows()),
            tree_ / "c.zip|archive ZIP\n  c.zip|infected with Vt.Gui.Plain\n");
  ChangeResult(tree_ / "c.zip", "cured!");
  ChangeResult(tree_ / "nothing", "cured!");
  EXPECT_EQ(Outline(ResultRows()), tree_ / "c.zip|cured!\n  c.zip|infected with Vt.Gui.Plain\n");
}

TEST_F(ResultActionsTest, StatusChangesStayLinearInTheNumberOfRows) {
  const int n = 10000;
  // Names that sort as they count, so the rows come in the order made.
  auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "f%05d.com", i);
    return std::string(text);
  };
  std::string description;
  for (int i = 0; i < n; ++i) description += "file " + name(i) + " \"v \" sig:Vt.Gui.Plain\n";
  Tree(description);
  Scan({tree_.path()});
  ASSERT_EQ(SelectionNumber, static_cast<unsigned>(n));
  // A cure run's report that changes every row's status. (The stand-in
  // really curing ten thousand files would spend its time on the disk.)
  std::string cured, list;
  for (int i = 0; i < n; ++i) {
    const std::string file = tree_ / name(i);
    cured += file + " - cured!\n";
    list += file + "\n";
  }
  Replay(cured);
  gtk_button_clicked(GTK_BUTTON(SelectAllButton));
  const auto begin = std::chrono::steady_clock::now();
  {
    CaptureFd quiet(1);
    gtk_button_clicked(GTK_BUTTON(CureButton));
    ASSERT_TRUE(WaitForReset(120));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("a cure run of %d status changes over %d rows: %.3f s\n", n, n, seconds);
  EXPECT_EQ(LastRun().list, list);
  const auto rows = ResultRows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(n));
  for (const Row& row : rows) ASSERT_EQ(row.status, "cured!") << row.name;
  // One resolution of every row's name per change takes ten minutes and
  // more; a loaded machine takes seconds. The benchmarks judge the speed.
  EXPECT_LT(seconds, 120.0);
}

}  // namespace
}  // namespace scantest

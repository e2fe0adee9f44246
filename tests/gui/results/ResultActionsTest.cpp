// Ticking, Select all, Delete and Clear on the results tree, and what
// AddItem and ChangeResult do on their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "report/ReportParser.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"

namespace scantest {
namespace {

class ResultActionsTest : public ScanWindowTest {
 protected:
  void Feed(const std::string& text) { ParserWrite(text.data(), static_cast<int>(text.size())); }

  // Three top-level rows, the last an archive with nested rows.
  void ThreeRows() {
    Feed(tree_ / "a.com infected with A\n" + tree_ / "b.com infected with B\n" +
         tree_ / "c.zip - archive ZIP\n>inner.zip - archive ZIP\n>>m.exe infected with M\n" +
         tree_ / "z - Ok\n");
    ASSERT_EQ(ResultRows().size(), 3u);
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
  WriteFile(tree_ / "gone.com", "g");
  WriteFile(tree_ / "del.com", "d");
  mkdir((tree_ / "dir.com").c_str(), 0755);
  // A file that cannot be removed: a read-only folder, or for root a file
  // of the kernel's.
  std::string protectedFile = "/proc/version";
  if (geteuid() != 0) {
    mkdir((tree_ / "ro").c_str(), 0755);
    protectedFile = tree_ / "ro/p.com";
    WriteFile(protectedFile, "p");
    chmod((tree_ / "ro").c_str(), 0555);
  }
  unlink((tree_ / "gone.com").c_str());  // reported, then removed by someone else
  Feed(tree_ / "gone.com infected with A\n" + tree_ / "del.com infected with B\n" +
       tree_ / "dir.com infected with C\n" + protectedFile + " infected with D\n" +
       tree_ / "keep.com infected with E\n");
  WriteFile(tree_ / "keep.com", "k");
  ASSERT_EQ(SelectionNumber, 5u);
  for (int i = 0; i < 4; ++i) ToggleRow(i);
  errno = 0;
  unlink(protectedFile.c_str());
  const std::string protectedError = std::strerror(errno);

  gtk_button_clicked(GTK_BUTTON(Widget("ResultViewDeleteButton")));
  EXPECT_FALSE(Exists(tree_ / "del.com"));
  EXPECT_TRUE(Exists(tree_ / "dir.com"));
  EXPECT_TRUE(Exists(tree_ / "keep.com"));
  EXPECT_EQ(Outline(ResultRows()), tree_ / "dir.com|" + std::strerror(EISDIR) + "\n" +
                                       protectedFile + "|" + protectedError + "\n" +
                                       tree_ / "keep.com|infected with E\n");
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
  // A removed file's object gets a new row when reported again.
  Feed(tree_ / "del.com infected with B\n");
  EXPECT_EQ(ResultRows().size(), 4u);
}

TEST_F(ResultActionsTest, ClearEmptiesTheTreeAndTouchesNoFile) {
  WriteFile(tree_ / "a.com", "a");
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
  EXPECT_TRUE(Exists(tree_ / "a.com"));
  Feed(tree_ / "a.com infected with A\n");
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
  Feed(tree_ / "c.zip - archive ZIP\n>" + tree_ / "c.zip infected with Inner\n");
  ChangeResult(tree_ / "c.zip", "cured!");
  ChangeResult(tree_ / "nothing", "cured!");
  EXPECT_EQ(Outline(ResultRows()), tree_ / "c.zip|cured!\n  c.zip|infected with Inner\n");
}

TEST_F(ResultActionsTest, StatusChangesStayLinearInTheNumberOfRows) {
  const int n = 10000;
  std::string found, cured;
  for (int i = 0; i < n; ++i) {
    found += tree_ / ("f" + std::to_string(i) + ".com infected with V\n");
    cured += tree_ / ("f" + std::to_string(i) + ".com - cured!\n");
  }
  Feed(found);
  ASSERT_EQ(SelectionNumber, static_cast<unsigned>(n));
  const auto begin = std::chrono::steady_clock::now();
  Feed(cured);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("%d status changes over %d rows: %.3f s\n", n, n, seconds);
  const auto rows = ResultRows();
  EXPECT_EQ(rows.front().status, "cured!");
  EXPECT_EQ(rows.back().status, "cured!");
  EXPECT_LT(seconds, 10.0);  // one resolution per row per change would take hours
}

}  // namespace
}  // namespace scantest

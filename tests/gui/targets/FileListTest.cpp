// The main window's scan target list on the real interface file: the
// default fill, adding through the file chooser, removing, ticking and
// collecting the ticked rows.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "targets/FileList.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/app/MainWindowFixture.h"

namespace {

using apptest::ColumnTexts;

// Build has to run before the other helpers, because they go through GetFileView() and the model
// behind it. Model column 0 holds the tick and column 1 the path.
class FileListTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without its
    // window.
    ASSERT_NE(LoadMainWindow(), nullptr);
  }
  // Fills the list from `defaults` as start-up does.
  GtkTreeView* Build(const std::deque<std::string>& defaults) {
    // GetValueV gives the configuration's own list, so the assignment replaces the defaults in
    // force before initFileListTable reads them.
    getMainConf().GetValueV("GUI_DefaultPaths").assign(defaults.begin(), defaults.end());
    GtkTreeView* view = initFileListTable(main_window_->xml);
    guitest::Drain();
    return view;
  }
  GtkTreeModel* Model() { return gtk_tree_view_get_model(GetFileView()); }
  std::vector<std::string> Paths() { return ColumnTexts(Model(), 1); }
  std::vector<bool> Ticks() {
    std::vector<bool> ticks;
    GtkTreeIter iter;
    for (gboolean more = gtk_tree_model_get_iter_first(Model(), &iter); more;
         more = gtk_tree_model_iter_next(Model(), &iter)) {
      // gtk_tree_model_get writes a gboolean, which is as wide as an int. A C++ bool here would be
      // overrun, so the value is converted at the push_back.
      gboolean ticked = FALSE;
      gtk_tree_model_get(Model(), &iter, 0, &ticked, -1);
      ticks.push_back(ticked);
    }
    return ticks;
  }
  void Select(int row) {
    // The path is made from the row index, with -1 ending the indices. The selection does not take
    // it over, so it is freed here.
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(GetFileView()), path);
    gtk_tree_path_free(path);
  }
  // The check box renderer of the "File" column.
  GtkCellRenderer* ToggleRenderer() {
    GtkTreeViewColumn* column = gtk_tree_view_get_column(GetFileView(), 0);
    // The caller owns the returned list but not the renderers in it, so g_list_free frees the
    // links alone and the renderer stays valid for the return. Without a check box renderer the
    // result is null.
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    GtkCellRenderer* toggle = nullptr;
    for (GList* l = cells; l; l = l->next)
      if (GTK_IS_CELL_RENDERER_TOGGLE(l->data)) toggle = GTK_CELL_RENDERER(l->data);
    g_list_free(cells);
    return toggle;
  }
  // Emits the renderer's signal as a click would. `row` is a tree path in text form, so "1" means
  // the second top-level row.
  void ClickBox(const char* row) {
    g_signal_emit_by_name(ToggleRenderer(), "toggled", row);
    guitest::Drain();
  }
  // Takes the queue by value, so a test can pass one that already has entries and see what the
  // collecting does with them.
  std::deque<std::string> Collect(std::deque<std::string> out = {}) {
    GtkTreeView2FileList(GetFileView(), out);
    return out;
  }
  // Relies on WorkDir ending with a slash; `rest` is joined to it directly.
  static std::string Work(const std::string& rest) { return paths::WorkDir + rest; }
};

TEST_F(FileListTest, ViewIsTheInterfaceFilesListWithOneFileColumn) {
  GtkTreeView* view = Build({});
  EXPECT_EQ(GTK_WIDGET(view), Widget("FileList"));
  EXPECT_EQ(view, GetFileView());
  // No column at index 1 and one at index 0 together mean exactly one column.
  ASSERT_EQ(gtk_tree_view_get_column(view, 1), nullptr);
  GtkTreeViewColumn* column = gtk_tree_view_get_column(view, 0);
  ASSERT_NE(column, nullptr);
  EXPECT_STREQ(gtk_tree_view_column_get_title(column), "File");
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  ASSERT_EQ(g_list_length(cells), 3u);
  EXPECT_TRUE(GTK_IS_CELL_RENDERER_TOGGLE(g_list_nth_data(cells, 0)));
  EXPECT_TRUE(GTK_IS_CELL_RENDERER_PIXBUF(g_list_nth_data(cells, 1)));
  EXPECT_TRUE(GTK_IS_CELL_RENDERER_TEXT(g_list_nth_data(cells, 2)));
  // gtk_tree_view_get_model adds no reference, so the count read next is not raised by looking at
  // it.
  g_list_free(cells);
  // The view holds the only reference on its store.
  EXPECT_EQ(G_OBJECT(Model())->ref_count, 1u);
}

TEST_F(FileListTest, DefaultsAreShownTickedAndRelativeToTheWorkingDirectory) {
  const std::string work(paths::WorkDir);
  const std::string work_no_slash = work.substr(0, work.size() - 1);
  // The cut is made only where the whole prefix with its final slash matches. WorkDir + "docs"
  // becomes "docs" and WorkDir itself becomes empty, while the folder without its slash, or with
  // "x/name" put in the slash's place, stays whole. The three-character entry checks a path
  // shorter than the prefix.
  struct Case {
    std::string entry, shown;
  } cases[] = {
      {Work("docs"), "docs"},
      {Work("sub/deeper/file.zip"), "sub/deeper/file.zip"},
      {work_no_slash, work_no_slash},                        // no final slash: kept
      {work_no_slash + "x/name", work_no_slash + "x/name"},  // another folder
      {work.substr(0, 3), work.substr(0, 3)},                // shorter than the prefix
      {"/elsewhere/file", "/elsewhere/file"},
      {"relative/name", "relative/name"},
      {work, ""},
      {Work("docs"), "docs"},  // duplicates stay
  };
  std::deque<std::string> defaults;
  std::vector<std::string> shown;
  for (const Case& c : cases) {
    defaults.push_back(c.entry);
    shown.push_back(c.shown);
  }
  Build(defaults);
  EXPECT_EQ(Paths(), shown);
  // The parentheses matter: this is a vector of shown.size() ticks, nine here, where braces would
  // make a list of two values.
  EXPECT_EQ(Ticks(), std::vector<bool>(shown.size(), true));
  // The configuration's list itself is left as it was.
  EXPECT_EQ(getMainConf().GetValueV("GUI_DefaultPaths"), defaults);
}

TEST_F(FileListTest, AddedFileIsAppendedTickedWithItsFullPath) {
  Build({Work("docs")});
  const std::string file = home_->path() + "/to scan.txt";
  ASSERT_TRUE(apptest::WriteFile(file, "x"));
  // The answer has to be set before the handler is called, since the handler returns only when the
  // chooser is done.
  apptest::AnswerChooser(file);
  EXPECT_EQ(on_AddButton_clicked(nullptr, nullptr), 0);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"docs", file}));
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, true}));
}

TEST_F(FileListTest, AwkwardNamesFromTheChooserKeepTheirBytes) {
  // The last name is not valid UTF-8: its two bad bytes are each shown as U+FFFD, which is ef bf
  // bd. The blank after \xfe also ends the escape, because the b of "bytes" would otherwise count
  // as a hex digit. The name with "&amp;" must appear literally, so the cell text may not be read
  // as markup.
  const struct {
    const char* name;
    const char* shown;  // null: the name itself
  } cases[] = {
      {" two  blanks ", nullptr},
      {"it's \"quoted\"", nullptr},
      {"fish & <chips> &amp;", nullptr},
      {"$(touch INJECTED) `id`", nullptr},
      {"-rf", nullptr},
      {"\xff\xfe bytes", "\xef\xbf\xbd\xef\xbf\xbd bytes"},
  };
  Build({});
  std::deque<std::string> added;
  std::vector<std::string> shown;
  for (const auto& c : cases) {
    const std::string file = home_->path() + "/" + c.name;
    ASSERT_TRUE(apptest::WriteFile(file, "x")) << c.name;
    apptest::AnswerChooser(file);
    ASSERT_EQ(on_AddButton_clicked(nullptr, nullptr), 0) << c.name;
    added.push_back(file);
    shown.push_back(c.shown ? home_->path() + "/" + c.shown : file);
  }
  // The model keeps the raw bytes, even of the name that is shown differently; the replacement
  // belongs to the display alone.
  EXPECT_EQ(Paths(), std::vector<std::string>(added.begin(), added.end()));
  // What a scan takes is the bytes, what the list shows is readable.
  EXPECT_EQ(Collect(), added);
  guitest::Drain();
  EXPECT_EQ(guitest::ShownTexts(GetFileView()), shown);
}

TEST_F(FileListTest, AddButtonOfTheWindowRunsTheChooser) {
  Build({});
  const std::string file = home_->path() + "/picked";
  ASSERT_TRUE(apptest::WriteFile(file, "x"));
  apptest::AnswerChooser(file);
  // Goes through the button's signal instead of calling the handler, so it also proves that the
  // interface file binds the two.
  gtk_button_clicked(GTK_BUTTON(Widget("AddButton")));
  guitest::Drain();
  EXPECT_EQ(Paths(), std::vector<std::string>{file});
}

TEST_F(FileListTest, CancelledChooserAddsNothing) {
  Build({Work("docs")});
  apptest::AnswerChooser("");
  // The handler returns -1 when nothing was added and 0 after an addition.
  EXPECT_EQ(on_AddButton_clicked(nullptr, nullptr), -1);
  EXPECT_EQ(Paths(), std::vector<std::string>{"docs"});
}

TEST_F(FileListTest, DeleteRemovesTheSelectedRowAndTheFirstEqualListItemOnly) {
  Build({Work("a"), Work("b"), Work("c")});
  // Starts from a mode other than single, so that the last check shows DeleteButton setting it.
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GetFileView()), GTK_SELECTION_MULTIPLE);
  Select(1);
  // The mirror holds "b" twice. Deleting row "b" takes out the one at index 1 and leaves x, y, b,
  // with the second "b" untouched.
  std::deque<std::string> mirror = {"x", "b", "y", "b"};
  EXPECT_EQ(DeleteButton(FileListStore, GetFileView(), mirror), 0);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(mirror, (std::deque<std::string>{"x", "y", "b"}));
  EXPECT_EQ(gtk_tree_selection_get_mode(gtk_tree_view_get_selection(GetFileView())),
            GTK_SELECTION_SINGLE);
}

TEST_F(FileListTest, DeleteWithoutSelectionChangesNothingButTheSelectionMode) {
  Build({Work("a"), Work("b")});
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GetFileView());
  gtk_tree_selection_set_mode(selection, GTK_SELECTION_BROWSE);
  // Clears the selection after the mode change, so that DeleteButton meets a view with no selected
  // row. It still returns 0.
  gtk_tree_selection_unselect_all(selection);
  std::deque<std::string> mirror = {"a", "b"};
  EXPECT_EQ(DeleteButton(FileListStore, GetFileView(), mirror), 0);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(mirror, (std::deque<std::string>{"a", "b"}));
  EXPECT_EQ(gtk_tree_selection_get_mode(selection), GTK_SELECTION_SINGLE);
}

// The window's remove button is bound with the list as its object.
TEST_F(FileListTest, RemoveButtonOfTheWindowDeletesTheSelectedTarget) {
  Build({Work("a"), Work("b"), Work("a")});
  // Rows 0 and 2 have the same text. Selecting the last one shows that the row is removed by its
  // position: a search for "a" would take the first and leave b, a.
  Select(2);
  gtk_button_clicked(GTK_BUTTON(Widget("DeleteButton")));
  guitest::Drain();
  EXPECT_EQ(Paths(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FileListTest, CheckBoxTogglesItsRowOnly) {
  Build({Work("a"), Work("b"), Work("c")});
  ClickBox("1");
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, false, true}));
  ClickBox("1");
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true}));
  // Clicks the last row before the first, so each click has to find its row by the path it is
  // given. Row 1 keeps its tick.
  ClickBox("2");
  ClickBox("0");
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, false}));
}

TEST_F(FileListTest, CollectingAppendsTheTickedPathsInOrderUnchanged) {
  Build({Work("a"), "/abs/b", Work("c"), Work("a")});
  // Unticks "c", so that row is skipped, while both rows "a" are collected because duplicates are
  // not merged. The paths come out as the list holds them, without WorkDir put back in front.
  ClickBox("2");
  EXPECT_EQ(Collect({"kept"}), (std::deque<std::string>{"kept", "a", "/abs/b", "a"}));
  // Row 2 is left out because it is already unticked and another click would tick it again. With
  // no tick left, the queue comes back as it was given.
  for (const char* row : {"0", "1", "3"}) ClickBox(row);
  EXPECT_EQ(Collect({"kept"}), std::deque<std::string>{"kept"});
  EXPECT_TRUE(Collect().empty());
}

}  // namespace

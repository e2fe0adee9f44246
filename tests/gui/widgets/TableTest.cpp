// The Table toolkit on real tree views: column and packing bits, model
// bindings, the column and renderer listings, the toggle binder, and the
// two list helpers.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <deque>
#include <memory>
#include <string>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/widgets/ViewFixture.h"
#include "widgets/Table.h"

namespace {

using widgetstest::BoolProperty;
using widgetstest::StringProperty;
using widgetstest::ViewFixture;

// The tests build columns and renderers through the wrappers, hand them to views from the
// fixture's Glade XML, and check the GTK objects behind them. Add packs a renderer into a column,
// AppendColumn gives the column to the view, and the listing methods return new wrappers around
// the same GTK objects. Model bindings are checked by loading one row into the renderers and
// reading their properties back. GTK objects that never reach a view or column are still floating,
// so the tests that make them have to sink and release them.
class TableTest : public ViewFixture {};

TEST_F(TableTest, LooksTheViewUpByName) {
  Table table(xml_, "FileList");
  EXPECT_EQ(table.widget, glade_xml_get_widget(xml_, "FileList"));
  EXPECT_TRUE(GTK_IS_TREE_VIEW(table.widget));
  // An unknown name gives a Table with a null widget and no other sign of failure, so the widget
  // has to be checked before use.
  Table missing(xml_, "NoSuchView");
  EXPECT_EQ(missing.widget, nullptr);
}

TEST_F(TableTest, ColumnPropertyBits) {
  // The bits come in pairs, one that sets a property and the next higher one that clears it. With
  // 0x40 | 0x80 the column is first made resizable and then not, so it ends up false. The last
  // case, 0x540, sets three properties at once and must leave visibility at its default.
  const struct {
    unsigned long flags;
    bool visible, resizable, clickable, reorderable;
  } cases[] = {
      {0, true, false, false, false},  // GTK's defaults
      {0x40, true, true, false, false},
      {0x40 | 0x80, true, false, false, false},
      {0x20, false, false, false, false},
      {0x10 | 0x20, false, false, false, false},  // the second of a pair wins
      {0x100, true, false, true, false},
      {0x100 | 0x200, true, false, false, false},
      {0x400, true, false, false, true},
      {0x400 | 0x800, true, false, false, false},
      {0x40 | 0x100 | 0x400, true, true, true, true},
  };
  for (const auto& c : cases) {
    Table::Column column("File", c.flags);
    EXPECT_STREQ(gtk_tree_view_column_get_title(column.column), "File");
    EXPECT_EQ(column.flags, c.flags);
    EXPECT_EQ(gtk_tree_view_column_get_visible(column.column), c.visible) << c.flags;
    EXPECT_EQ(gtk_tree_view_column_get_resizable(column.column), c.resizable) << c.flags;
    EXPECT_EQ(gtk_tree_view_column_get_clickable(column.column), c.clickable) << c.flags;
    EXPECT_EQ(gtk_tree_view_column_get_reorderable(column.column), c.reorderable) << c.flags;
    // No view took this column, so its reference is still floating: sinking makes it ours, and the
    // unref then frees it.
    g_object_ref_sink(column.column);
    g_object_unref(column.column);
  }
}

TEST_F(TableTest, GetRendererMakesTheFourKinds) {
  const struct {
    Table::Renderer::CellRendererType type;
    GType gtype;
  } cases[] = {
      {Table::Renderer::RendererText, GTK_TYPE_CELL_RENDERER_TEXT},
      {Table::Renderer::RendererPixbuf, GTK_TYPE_CELL_RENDERER_PIXBUF},
      {Table::Renderer::RendererProgress, GTK_TYPE_CELL_RENDERER_PROGRESS},
      {Table::Renderer::RendererToggle, GTK_TYPE_CELL_RENDERER_TOGGLE},
  };
  for (const auto& c : cases) {
    GtkCellRenderer* cell = Table::Renderer::GetRenderer(c.type);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(G_OBJECT_TYPE(cell), c.gtype);
    g_object_ref_sink(cell);
    g_object_unref(cell);
  }
  // A value outside the four kinds gives null and not some default renderer, so a caller that
  // computes the type must be ready for null.
  EXPECT_EQ(Table::Renderer::GetRenderer(static_cast<Table::Renderer::CellRendererType>(4)),
            nullptr);
}

TEST_F(TableTest, RendererConstructorsKeepTheirFields) {
  int data = 0;
  Table::Renderer plain(Table::Renderer::RendererToggle, "active", 2);
  EXPECT_TRUE(GTK_IS_CELL_RENDERER_TOGGLE(plain.renderer));
  EXPECT_STREQ(plain.attribute, "active");
  EXPECT_EQ(plain.flags, 2u);
  EXPECT_EQ(plain.func, nullptr);
  EXPECT_EQ(plain.data, nullptr);

  Table::Renderer with_func(Table::Renderer::RendererText, nullptr, set_func_text_vb, &data, 8);
  EXPECT_EQ(with_func.attribute, nullptr);
  EXPECT_EQ(with_func.func, &set_func_text_vb);
  EXPECT_EQ(with_func.data, &data);
  EXPECT_EQ(with_func.flags, 8u);

  // A copy refers to the same GTK renderer.
  Table::Renderer copy = with_func;
  EXPECT_EQ(copy.renderer, with_func.renderer);

  // Wrapping an existing renderer creates nothing and reads nothing back: attribute, function and
  // flags start out empty, even though the first wrapper of this renderer has an attribute.
  Table::Renderer wrapped(plain.renderer);
  EXPECT_EQ(wrapped.renderer, plain.renderer);
  EXPECT_EQ(wrapped.attribute, nullptr);
  EXPECT_EQ(wrapped.flags, 0u);
  EXPECT_EQ(wrapped.func, nullptr);
  // Four wrappers exist but only two GTK renderers, since the copy and the wrapped one share
  // theirs. The release goes by renderer; one for each wrapper would free them twice.
  for (GtkCellRenderer* cell : {plain.renderer, with_func.renderer}) {
    g_object_ref_sink(cell);
    g_object_unref(cell);
  }
}

TEST_F(TableTest, AddBindsTheAttributeToTheModelColumn) {
  Table table(xml_, "FileList");
  Table::Column column("File", 0);
  Table::Renderer toggle(Table::Renderer::RendererToggle, "active", 2);
  Table::Renderer text(Table::Renderer::RendererText, "text", 2);
  // The attribute named in the renderer is tied to the model column given here: "active" to column
  // 0, "text" to column 1.
  column.Add(toggle, 0);
  column.Add(text, 1);
  table.AppendColumn(column);

  GtkTreeIter iter = AppendListRow(TRUE, "/win/a.txt");
  gtk_tree_view_column_cell_set_cell_data(column.column, Model(), &iter, FALSE, FALSE);
  EXPECT_TRUE(gtk_cell_renderer_toggle_get_active(GTK_CELL_RENDERER_TOGGLE(toggle.renderer)));
  EXPECT_EQ(StringProperty(text.renderer, "text"), "/win/a.txt");

  // The second row differs in both columns, so values that stayed from the first load, or were set
  // only once, would show up.
  iter = AppendListRow(FALSE, "/win/b.txt");
  gtk_tree_view_column_cell_set_cell_data(column.column, Model(), &iter, FALSE, FALSE);
  EXPECT_FALSE(gtk_cell_renderer_toggle_get_active(GTK_CELL_RENDERER_TOGGLE(toggle.renderer)));
  EXPECT_EQ(StringProperty(text.renderer, "text"), "/win/b.txt");
}

TEST_F(TableTest, ARendererWithoutAttributeShowsOnlyWhatItsFunctionSets) {
  Table table(xml_, "FileList");
  Table::Column column("File", 0);
  // Without an attribute there is nothing to bind, so the column number passed to Add has no
  // effect on this renderer and its text stays empty.
  Table::Renderer bare(Table::Renderer::RendererText, nullptr, 2);
  Table::Renderer drawn(Table::Renderer::RendererText, nullptr, set_func_text_vb, nullptr, 2);
  column.Add(bare, 1);
  column.Add(drawn, 1);
  table.AppendColumn(column);

  GtkTreeIter iter = AppendListRow(TRUE, "/win/shown");
  gtk_tree_view_column_cell_set_cell_data(column.column, Model(), &iter, FALSE, FALSE);
  EXPECT_EQ(StringProperty(bare.renderer, "text"), "");
  EXPECT_EQ(StringProperty(drawn.renderer, "text"), "/win/shown");
}

TEST_F(TableTest, InsertColumnBindsOneRendererAndIgnoresItsFunction) {
  Table table(xml_, "ResultView");
  // The row below needs three columns, with the path in column 1 and the status in column 2, so
  // the view gets the tree model first.
  UseTreeModel("ResultView");
  Table::Column file("File", 0);
  Table::Renderer name(Table::Renderer::RendererText, nullptr, set_func_text_vb, nullptr, 2);
  file.Add(name, 1);
  table.AppendColumn(file);
  // Were the function used, the cell would show column 1 on yellow.
  Table::Renderer status(Table::Renderer::RendererText, "text", set_func_text_vb, nullptr, 8);
  // InsertColumn makes the column itself and returns no wrapper here, so the test finds it again
  // through GetColumns, as the second of the view.
  table.InsertColumn("Status", status, 2);

  std::deque<Table::Column> columns;
  ASSERT_EQ(table.GetColumns(columns), 2);
  EXPECT_STREQ(gtk_tree_view_column_get_title(columns[1].column), "Status");
  std::deque<Table::Renderer> cells;
  ASSERT_EQ(columns[1].GetCellRenderers(cells), 1);
  EXPECT_EQ(cells[0].renderer, status.renderer);

  GtkTreeIter iter = AppendTreeRow(nullptr, "/win/v.exe", "infected with EICAR");
  gtk_tree_view_column_cell_set_cell_data(columns[1].column, TreeModel(), &iter, FALSE, FALSE);
  EXPECT_EQ(StringProperty(status.renderer, "text"), "infected with EICAR");
  // The text alone could come from the binding even if the function ran first; the unset
  // background shows that it did not run.
  EXPECT_FALSE(BoolProperty(status.renderer, "cell-background-set"));
}

TEST_F(TableTest, GetColumnsAppendsTheViewsColumnsInOrder) {
  Table table(xml_, "FileList");
  std::deque<Table::Column> columns;
  EXPECT_EQ(table.GetColumns(columns), 0);
  EXPECT_TRUE(columns.empty());

  Table::Column first("First", Table::Column::Resizable);
  Table::Column second("Second", 0);
  table.AppendColumn(first);
  table.AppendColumn(second);
  columns.emplace_back(first.column);  // what was there stays
  // The result counts only the columns added by this call: one entry was there, two are appended,
  // so the deque holds three while the method returns 2.
  ASSERT_EQ(table.GetColumns(columns), 2);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[1].column, first.column);
  EXPECT_EQ(columns[2].column, second.column);
  // A listed wrapper has flags 0 although its column was made with Resizable, so flags tell
  // nothing about a listed column; the GTK property does.
  EXPECT_EQ(columns[1].flags, 0u);  // refers to the column, applies nothing
  EXPECT_TRUE(gtk_tree_view_column_get_resizable(columns[1].column));
}

TEST_F(TableTest, GetCellRenderersListsThemInPackingOrder) {
  Table table(xml_, "FileList");
  Table::Column column("File", 0);
  std::deque<Table::Renderer> cells;
  // A column with nothing packed gives 0 and leaves the deque empty, which is why the listing
  // further down starts at index 0.
  EXPECT_EQ(column.GetCellRenderers(cells), 0);
  Table::Renderer toggle(Table::Renderer::RendererToggle, "active", 2);
  Table::Renderer icon(Table::Renderer::RendererPixbuf, "stock_id", set_func_stock_icon_vb,
                       "gtk-directory", 2);
  Table::Renderer text(Table::Renderer::RendererText, nullptr, set_func_text_vb, nullptr, 2);
  column.Add(toggle, 0);
  column.Add(icon, 1);
  column.Add(text, 1);
  table.AppendColumn(column);
  ASSERT_EQ(column.GetCellRenderers(cells), 3);
  EXPECT_EQ(cells[0].renderer, toggle.renderer);
  EXPECT_EQ(cells[1].renderer, icon.renderer);
  EXPECT_EQ(cells[2].renderer, text.renderer);
  EXPECT_EQ(cells[1].attribute, nullptr);  // wrappers carry nothing else
  EXPECT_EQ(cells[1].func, nullptr);
}

// What the last toggle handler call received. It is shared at file level because the handlers are
// plain functions and their one user-data argument is already taken by the view.
struct Toggled {
  GtkCellRendererToggle* renderer = nullptr;
  std::string path;
  gpointer view = nullptr;
  int times = 0;
};
Toggled last_toggle;

// The path is copied into a string, since the pointer is only good during the signal.
void OnToggled(GtkCellRendererToggle* renderer, gchar* path, gpointer view) {
  last_toggle.renderer = renderer;
  last_toggle.path = path;
  last_toggle.view = view;
  ++last_toggle.times;
}

// Differs from OnToggled in the constness of the path and in its return type, so it checks that
// Connect accepts both signatures. The prefix tells which handler ran; the count and the renderer
// are left alone.
int OnToggledConst(GtkCellRendererToggle*, const gchar* path, gpointer view) {
  last_toggle.path = std::string("const:") + path;
  last_toggle.view = view;
  return 0;
}

TEST_F(TableTest, ConnectHandsTheToggleHandlerTheViewThatWasClicked) {
  Table table(xml_, "FileList");
  Table::Column column("File", 0);
  Table::Renderer toggle(Table::Renderer::RendererToggle, "active", 2);
  Table::Renderer text(Table::Renderer::RendererText, "text", 2);
  column.Add(toggle, 0);
  column.Add(text, 1);
  table.AppendColumn(column);
  Connect(toggle, "toggled", OnToggled, table);
  AppendListRow(FALSE, "/win/first");
  AppendListRow(FALSE, "/win/second");
  // The click needs a drawn cell to land on, so the rows must exist and the window must be up
  // first.
  ShowWindow();

  // A real click on the check box of the second row.
  last_toggle = Toggled();
  ClickCell(column.column, toggle.renderer, 1);
  // A click is delivered through the main loop, so the handler runs some time later and the test
  // has to wait for its count to rise.
  ASSERT_TRUE(guitest::WaitFor([] { return last_toggle.times > 0; }));
  EXPECT_EQ(last_toggle.renderer, GTK_CELL_RENDERER_TOGGLE(toggle.renderer));
  // Tree paths count from zero, so the second row arrives as "1".
  EXPECT_EQ(last_toggle.path, "1");
  EXPECT_EQ(last_toggle.view, table.widget);

  // A handler written with a constant path string binds as well.
  Table::Renderer other(Table::Renderer::RendererToggle, "active", 2);
  Table::Column second("Other", 0);
  second.Add(other, 0);
  table.AppendColumn(second);
  Connect(other, "toggled", OnToggledConst, table);
  // Emitting the signal directly runs the handler before the call returns, so no waiting is needed
  // here.
  g_signal_emit_by_name(other.renderer, "toggled", "0");
  EXPECT_EQ(last_toggle.path, "const:0");
  EXPECT_EQ(last_toggle.view, table.widget);
}

TEST_F(TableTest, InsertRowAppendsARowFromPairs) {
  GtkListStore* store = Store();
  EXPECT_EQ(InsertRow(store, 0, TRUE, 1, "/win/x", -1), 0);
  // Column 0 is not named, so it keeps the store's default, FALSE, as the second expected row
  // shows.
  EXPECT_EQ(InsertRow(store, 1, "/win/y", -1), 0);
  EXPECT_EQ(InsertRow(store, -1), 0);  // only the end mark: an empty row
  ASSERT_EQ(gtk_tree_model_iter_n_children(Model(), nullptr), 3);

  const struct {
    const char* path;
    gboolean ticked;
    const char* name;
  } rows[] = {{"0", TRUE, "/win/x"}, {"1", FALSE, "/win/y"}, {"2", FALSE, nullptr}};
  for (const auto& row : rows) {
    GtkTreeIter iter;
    ASSERT_TRUE(gtk_tree_model_get_iter_from_string(Model(), &iter, row.path));
    // Starts as TRUE, so that a FALSE found afterwards must have come from the model.
    gboolean ticked = TRUE;
    gchar* name = nullptr;
    gtk_tree_model_get(Model(), &iter, 0, &ticked, 1, &name, -1);
    // gtk_tree_model_get returns a copy of the string, which the caller has to free; for the empty
    // row it is null and nothing is freed.
    std::unique_ptr<gchar, decltype(&g_free)> owned(name, g_free);
    EXPECT_EQ(ticked, row.ticked) << row.path;
    if (row.name)
      EXPECT_STREQ(name, row.name);
    else
      EXPECT_EQ(name, nullptr);
  }
}

TEST(GlistSize, CountsTheNodes) {
  EXPECT_EQ(GlistSize(nullptr), 0);
  int a = 0, b = 0, c = 0;
  GList* list = nullptr;
  list = g_list_append(list, &a);
  EXPECT_EQ(GlistSize(list), 1);
  list = g_list_append(list, &b);
  list = g_list_append(list, &c);
  EXPECT_EQ(GlistSize(list), 3);
  // The count runs from the node it is given to the end, not from the head: the second of three
  // nodes gives 2.
  EXPECT_EQ(GlistSize(list->next), 2);
  // Frees only the nodes; the data are local integers and must not be freed.
  g_list_free(list);
}

}  // namespace

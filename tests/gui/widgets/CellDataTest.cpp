// The cell-data functions on real views with real models, built the way
// the program builds its target list, results tree and base list.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/gui/widgets/ViewFixture.h"
#include "widgets/Table.h"

namespace {

using widgetstest::BoolProperty;
using widgetstest::ColorProperty;
using widgetstest::HasColor;
using widgetstest::Pixbuf;
using widgetstest::Rgb;
using widgetstest::StringProperty;
using widgetstest::ViewFixture;

// Each test packs renderers into a Table::Column, appends it to a view from the Glade XML, and
// runs the cell-data functions either through a direct fill of one row or by drawing the view and
// sampling the snapshot's pixels. The outcome is read from the renderers' properties, which hold
// only the values of the row loaded last, so a check must follow the fill it belongs to. The
// yellow background is compared with 16 bits per channel on the properties and as 255, 255, 0 in
// the pixels.
const Rgb kYellow = {65535, 65535, 0};

// The target list's one column: check box, file-type icon, path.
struct FileColumn {
  // The second argument of Add is the model column: the check box reads the boolean in column 0,
  // while the icon and the text both work from the path in column 1. Packing order is also drawing
  // order.
  explicit FileColumn(GladeXML* xml, const char* view = "FileList")
      : table(xml, view),
        column("File", 0),
        toggle(Table::Renderer::RendererToggle, "active", 2),
        icon(Table::Renderer::RendererPixbuf, "stock_id", set_func_stock_icon_vb, "gtk-directory",
             2),
        text(Table::Renderer::RendererText, nullptr, set_func_text_vb, nullptr, 2) {
    column.Add(toggle, 0);
    column.Add(icon, 1);
    column.Add(text, 1);
    table.AppendColumn(column);
  }
  // The members are initialised in this order whatever the constructor's list says, so the table
  // has looked its view up before the column is made.
  Table table;
  Table::Column column;
  Table::Renderer toggle, icon, text;
};

class CellDataTest : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vt-celldata-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    ViewFixture::TearDown();
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  // Does what GTK does before it draws a cell: applies the attribute bindings and data functions
  // for one row, which leaves the values in the renderers. No shown window is needed. The iterator
  // is taken by value so that callers can pass the result of a row helper directly.
  void Fill(GtkTreeViewColumn* column, GtkTreeModel* model, GtkTreeIter iter) {
    gtk_tree_view_column_cell_set_cell_data(column, model, &iter, FALSE, FALSE);
  }

  std::string dir_;
};

TEST_F(CellDataTest, TheFileColumnShowsPathAndIconOnYellow) {
  FileColumn file(xml_);
  // A real directory with a picture's suffix: the check on disk has to win over the name. The /win
  // paths are not created here, and their expected icons follow the name, with .PDF matching in
  // upper case too.
  const std::string folder = dir_ + "/photos.jpg";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const struct {
    std::string path;
    const char* stock_id;
  } rows[] = {
      {folder, "gtk-directory"},         {"/win/notes.txt", "txt_xpm_et"},
      {"/win/report.PDF", "pdf_xpm_et"}, {"/win/setup.exe", "binary_xpm_et"},
      {"/win/README", "gtk-file"},       {"", "gtk-file"},
  };
  for (const auto& row : rows) {
    Fill(file.column.column, Model(), AppendListRow(TRUE, row.path.c_str()));
    EXPECT_EQ(StringProperty(file.text.renderer, "text"), row.path);
    EXPECT_EQ(ColorProperty(file.text.renderer, "cell-background-gdk"), kYellow);
    EXPECT_EQ(StringProperty(file.icon.renderer, "stock-id"), row.stock_id) << row.path;
    EXPECT_EQ(ColorProperty(file.icon.renderer, "cell-background-gdk"), kYellow);
  }
}

// A file name that is not UTF-8 (a Latin-1 name on disk) is shown in its
// display form: the text renderer must never get invalid UTF-8.
TEST_F(CellDataTest, AFileNameThatIsNotUtf8IsShownInItsDisplayForm) {
  FileColumn file(xml_);
  // The byte 0xff never occurs in valid UTF-8. The hex escape ends at the space; a hex digit right
  // after it would be read as part of the escape.
  const char* raw = "/win/bad\xff name.com";
  Fill(file.column.column, Model(), AppendListRow(TRUE, raw));
  const std::string shown = StringProperty(file.text.renderer, "text");
  EXPECT_TRUE(g_utf8_validate(shown.c_str(), -1, nullptr)) << shown;
  gchar* display = g_filename_display_name(raw);
  EXPECT_EQ(shown, display);
  g_free(display);
}

TEST_F(CellDataTest, ARowWithoutAPathGetsNothingFromTheIconFunction) {
  FileColumn file(xml_);
  // The renderers are new, so nothing is left from an earlier row. An unset background shows that
  // the function returned before it touched the renderer at all.
  Fill(file.column.column, Model(), AppendListRow(FALSE, nullptr));
  EXPECT_EQ(StringProperty(file.icon.renderer, "stock-id"), "");
  EXPECT_FALSE(BoolProperty(file.icon.renderer, "cell-background-set"));
}

TEST_F(CellDataTest, TheDrawnRowsShowTheirOwnIcons) {
  FileColumn file(xml_);
  AppendListRow(TRUE, "/win/report.pdf");
  AppendListRow(TRUE, "/win/notes.txt");
  ShowWindow();
  // The pdf picture's red is drawn in its row only; both rows are yellow.
  Pixbuf pdf = Snapshot(file.column.column, 0);
  Pixbuf txt = Snapshot(file.column.column, 1);
  ASSERT_TRUE(pdf && txt);
  // One icon renderer draws both rows, so an icon left over from the row before would bring the
  // red into the text file's row.
  EXPECT_TRUE(HasColor(pdf.get(), 0xCC, 0x00, 0x00));
  EXPECT_FALSE(HasColor(txt.get(), 0xCC, 0x00, 0x00));
  EXPECT_TRUE(HasColor(pdf.get(), 255, 255, 0));
  EXPECT_TRUE(HasColor(txt.get(), 255, 255, 0));
}

TEST_F(CellDataTest, TheBaseListShowsColumnZero) {
  GtkListStore* bases = gtk_list_store_new(1, G_TYPE_STRING);
  GtkWidget* view = glade_xml_get_widget(xml_, "LoadBasesTreeView");
  gtk_tree_view_set_model(GTK_TREE_VIEW(view), GTK_TREE_MODEL(bases));
  // The view holds its own reference to the model, so the store stays usable below after this one
  // is dropped.
  g_object_unref(bases);
  Table table(xml_, "LoadBasesTreeView");
  Table::Column column("Virus databases", 0);
  // This function shows column 0, unlike set_func_text_vb, which shows column 1; the store here
  // has only the one column.
  Table::Renderer text(Table::Renderer::RendererText, nullptr, _set_func_text_vb, nullptr, 2);
  column.Add(text, 0);
  table.AppendColumn(column);

  InsertRow(bases, 0, "daily.avc", -1);
  GtkTreeIter iter;
  ASSERT_TRUE(gtk_tree_model_get_iter_first(GTK_TREE_MODEL(bases), &iter));
  Fill(column.column, GTK_TREE_MODEL(bases), iter);
  EXPECT_EQ(StringProperty(text.renderer, "text"), "daily.avc");
  EXPECT_EQ(ColorProperty(text.renderer, "cell-background-gdk"), kYellow);

  ShowWindow();
  Pixbuf drawn = Snapshot(column.column, 0, "LoadBasesTreeView");
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(HasColor(drawn.get(), 255, 255, 0));
}

TEST_F(CellDataTest, TheFixedIconFunctionSetsUp) {
  Table table(xml_, "FileList");
  Table::Column column("Up", 0);
  Table::Renderer icon(Table::Renderer::RendererPixbuf, nullptr, _set_func_stock_icon_vb, nullptr,
                       2);
  column.Add(icon, 1);
  table.AppendColumn(column);
  // The path has a suffix that would give a text icon in the file column; here the icon must be
  // "Up" all the same.
  Fill(column.column, Model(), AppendListRow(FALSE, "/win/a.txt"));
  EXPECT_EQ(StringProperty(icon.renderer, "stock-id"), "Up");
  EXPECT_EQ(ColorProperty(icon.renderer, "cell-background-gdk"), kYellow);
}

TEST_F(CellDataTest, OnlyTopLevelResultRowsShowACheckBox) {
  UseTreeModel("ResultView");
  Table table(xml_, "ResultView");
  Table::Column column("File", 0);
  Table::Renderer toggle(Table::Renderer::RendererToggle, "active", toggle_data_func, nullptr, 2);
  Table::Renderer text(Table::Renderer::RendererText, nullptr, set_func_text_vb, nullptr, 2);
  column.Add(toggle, 0);
  column.Add(text, 1);
  table.AppendColumn(column);

  GtkTreeIter archive = AppendTreeRow(nullptr, "/win/a.zip", "infected");
  GtkTreeIter member = AppendTreeRow(&archive, "/win/a.zip/inner.tar", "archive");
  GtkTreeIter deep = AppendTreeRow(&member, "/win/a.zip/inner.tar/x.exe", "infected");
  GtkTreeIter single = AppendTreeRow(nullptr, "/win/b.exe", "infected");
  // Rows below a collapsed parent are not drawn, so everything is opened before the window is
  // shown.
  gtk_tree_view_expand_all(GTK_TREE_VIEW(table.widget));
  ShowWindow();

  // The order matters, because the same toggle renderer serves each row: the last one, a top-level
  // row after two hidden ones, proves that the function switches the check box back on and does
  // not only hide it.
  const struct {
    GtkTreeIter iter;
    bool visible;
  } rows[] = {{archive, true}, {member, false}, {deep, false}, {single, true}};
  for (const auto& row : rows) {
    GtkTreeIter iter = row.iter;
    Fill(column.column, TreeModel(), iter);
    EXPECT_EQ(BoolProperty(toggle.renderer, "visible"), row.visible);
    // The path is still shown on every row.
    EXPECT_TRUE(BoolProperty(text.renderer, "visible"));
  }
}

}  // namespace

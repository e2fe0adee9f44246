// The results view's status cells keep the sizes of texts they have
// measured. Whatever changes how a text is laid out must give the size a
// plain text renderer gives the same text in the same view, or rows keep
// the height and the column the width of a font that is no longer used.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>

#include "results/ResultTree.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"

namespace scantest {
namespace {

std::pair<gint, gint> SizeOf(GtkCellRenderer* cell, GtkWidget* widget, const char* text) {
  g_object_set(cell, "text", text, nullptr);
  gint width = -1;
  gint height = -1;
  gtk_cell_renderer_get_size(cell, widget, nullptr, nullptr, nullptr, &width, &height);
  return {width, height};
}

class StatusSizesTest : public ScanWindowTest {
 protected:
  void SetUp() override {
    ScanWindowTest::SetUp();
    view_ = GTK_WIDGET(GetResultTreeView());
    ASSERT_NE(view_, nullptr);
    GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(view_), 1);
    ASSERT_NE(column, nullptr);
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
    ASSERT_EQ(g_list_length(cells), 1u);
    status_ = GTK_CELL_RENDERER(cells->data);
    g_list_free(cells);
    plain_ = gtk_cell_renderer_text_new();
    g_object_ref_sink(plain_);
    gtk_widget_ensure_style(view_);
  }
  void TearDown() override {
    if (plain_) g_object_unref(plain_);
    ScanWindowTest::TearDown();
  }

  // The status cell's size of `text` against the plain renderer's.
  void ExpectPlainSize(const char* text, const std::string& when) {
    EXPECT_EQ(SizeOf(status_, view_, text), SizeOf(plain_, view_, text))
        << "\"" << text << "\" " << when;
  }

  GtkWidget* view_ = nullptr;
  GtkCellRenderer* status_ = nullptr;
  GtkCellRenderer* plain_ = nullptr;
};

TEST_F(StatusSizesTest, ATextMeasuredBeforeIsMeasuredAgainWhenItsLayoutChanges) {
  // Each change is made to the view, or to both renderers alike.
  const struct {
    const char* what;
    std::function<void(GtkWidget* view, GtkCellRenderer* status, GtkCellRenderer* plain)> apply;
  } changes[] = {
      {"nothing", [](GtkWidget*, GtkCellRenderer*, GtkCellRenderer*) {}},
      {"a larger font for the view",
       [](GtkWidget* view, GtkCellRenderer*, GtkCellRenderer*) {
         PangoFontDescription* font = pango_font_description_from_string("Sans 24");
         gtk_widget_modify_font(view, font);
         pango_font_description_free(font);
       }},
      {"the view's font back to the theme's",
       [](GtkWidget* view, GtkCellRenderer*, GtkCellRenderer*) {
         gtk_widget_modify_font(view, nullptr);
       }},
      {"bold status texts",
       [](GtkWidget*, GtkCellRenderer* status, GtkCellRenderer* plain) {
         for (GtkCellRenderer* cell : {status, plain})
           g_object_set(cell, "weight", PANGO_WEIGHT_HEAVY, nullptr);
       }},
      {"scaled status texts",
       [](GtkWidget*, GtkCellRenderer* status, GtkCellRenderer* plain) {
         for (GtkCellRenderer* cell : {status, plain}) g_object_set(cell, "scale", 2.5, nullptr);
       }},
      {"a wider padding",
       [](GtkWidget*, GtkCellRenderer* status, GtkCellRenderer* plain) {
         for (GtkCellRenderer* cell : {status, plain}) g_object_set(cell, "xpad", 30, nullptr);
       }},
      {"a right-to-left view",
       [](GtkWidget* view, GtkCellRenderer*, GtkCellRenderer*) {
         gtk_widget_set_direction(view, GTK_TEXT_DIR_RTL);
       }},
  };
  const char* const texts[] = {"infected with Eicar-Test-Signature", "Ok",
                               "\xd0\xb7\xd0\xb0\xd1\x80\xd0\xb0\xd0\xb6\xd1\x91\xd0\xbd "
                               "Win.Trojan.Agent-1"};
  const std::pair<gint, gint> first = SizeOf(plain_, view_, texts[0]);
  bool grew = false;
  for (const auto& change : changes) {
    // Measured once before the change, so that it would be known.
    for (const char* text : texts) ExpectPlainSize(text, std::string("before ") + change.what);
    change.apply(view_, status_, plain_);
    for (const char* text : texts) ExpectPlainSize(text, std::string("after ") + change.what);
    const std::pair<gint, gint> now = SizeOf(plain_, view_, texts[0]);
    grew = grew || now.first > first.first;
  }
  // The changes are ones that show: a cell that kept an old size differs.
  EXPECT_TRUE(grew);
}

// A row's height follows from its cells' sizes: a larger font makes the
// view's rows taller, repeated statuses or not.
TEST_F(StatusSizesTest, RowsOfKnownStatusesGrowWithTheFont) {
  GtkTreeView* view = GTK_TREE_VIEW(view_);
  GtkTreeViewColumn* column = gtk_tree_view_get_column(view, 1);
  GtkTreeIter row;
  ASSERT_EQ(AddItem(ResultStore, &row, nullptr, tree_ / "a", "infected with X", false), 1);
  auto rowHeight = [&] {
    gtk_tree_view_column_cell_set_cell_data(column, GTK_TREE_MODEL(ResultStore), &row, FALSE,
                                            FALSE);
    gint height = 0;
    gtk_tree_view_column_cell_get_size(column, nullptr, nullptr, nullptr, nullptr, &height);
    return height;
  };
  const gint before = rowHeight();
  PangoFontDescription* font = pango_font_description_from_string("Sans 30");
  gtk_widget_modify_font(view_, font);
  pango_font_description_free(font);
  EXPECT_GT(rowHeight(), before + 10);
}

}  // namespace
}  // namespace scantest

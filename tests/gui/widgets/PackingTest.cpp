// Where a renderer ends up inside its column, read from what the view
// draws: three renderers show solid blocks of blue, red and green, so a
// line of pixels across the row tells their order, and the room around
// the red block tells whether its cell took the spare width.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>

#include "tests/gui/widgets/ViewFixture.h"
#include "widgets/Table.h"

namespace {

using widgetstest::Pixbuf;
using widgetstest::ViewFixture;

struct Span {
  int start = -1, end = -1;  // first and one past the last column of pixels
};

// Where each of the three colours lies along the middle line of `row`, and
// in which order they come.
struct Layout {
  std::map<char, Span> spans;
  std::string order;
  int width = 0;
};

Layout Measure(GdkPixbuf* row) {
  Layout layout;
  layout.width = gdk_pixbuf_get_width(row);
  const int n = gdk_pixbuf_get_n_channels(row);
  const guchar* p =
      gdk_pixbuf_get_pixels(row) + (gdk_pixbuf_get_height(row) / 2) * gdk_pixbuf_get_rowstride(row);
  for (int x = 0; x < layout.width; ++x, p += n) {
    char c = 0;
    if (p[0] == 0 && p[1] == 0 && p[2] == 255) c = 'b';
    if (p[0] == 255 && p[1] == 0 && p[2] == 0) c = 'r';
    if (p[0] == 0 && p[1] == 255 && p[2] == 0) c = 'g';
    if (!c) continue;
    Span& span = layout.spans[c];
    if (span.start < 0) {
      span.start = x;
      layout.order += c;
    }
    span.end = x + 1;
  }
  return layout;
}

Pixbuf Block(guint32 rgba) {
  Pixbuf block(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 24, 16));
  gdk_pixbuf_fill(block.get(), rgba);
  return block;
}

class PackingTest : public ViewFixture {};

TEST_F(PackingTest, ThePackingBitsPlaceTheRenderer) {
  const int kColumn = 300;
  // A cell that takes the spare width shows its block in the middle of a
  // wide area, far from its neighbours; any other cell sits right beside
  // the cell before it.
  const int kFar = 40, kNear = 10;
  const struct {
    unsigned long flags;
    const char* order;  // blue and green are packed at the start around red
    bool at_end, expands;
  } cases[] = {
      {2, "brg", false, false},    // start, not expanding: what the program uses
      {0, "brg", false, true},     // start, expanding
      {8, "bgr", true, false},     // end, not expanding
      {4, "bgr", true, true},      // end, expanding
      {4 | 8, "bgr", true, true},  // bit 4 is tested first
      {2 | 4, "bgr", true, true}, {2 | 8, "bgr", true, false},  // bit 8 before bit 2
  };
  Pixbuf blue = Block(0x0000FFFF), red = Block(0xFF0000FF), green = Block(0x00FF00FF);
  AppendListRow(FALSE, "row");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Table table(xml_, "FileList");
    Table::Column column("File", 0);
    gtk_tree_view_column_set_sizing(column.column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column.column, kColumn);
    Table::Renderer left(Table::Renderer::RendererPixbuf, nullptr, 2);
    Table::Renderer tested(Table::Renderer::RendererPixbuf, nullptr, c.flags);
    Table::Renderer right(Table::Renderer::RendererPixbuf, nullptr, 2);
    g_object_set(left.renderer, "pixbuf", blue.get(), nullptr);
    g_object_set(tested.renderer, "pixbuf", red.get(), nullptr);
    g_object_set(right.renderer, "pixbuf", green.get(), nullptr);
    column.Add(left, 1);
    column.Add(tested, 1);
    column.Add(right, 1);
    table.AppendColumn(column);
    // The last column of a view takes all the room that is left; a filler
    // after it keeps the column under test at its own width.
    Table::Column filler("", 0);
    table.AppendColumn(filler);
    ShowWindow();

    Pixbuf row = Snapshot(column.column, 0);
    ASSERT_TRUE(row);
    Layout layout = Measure(row.get());
    ASSERT_EQ(layout.order, c.order);
    const Span b = layout.spans['b'], r = layout.spans['r'], g = layout.spans['g'];
    const int before = c.at_end ? r.start - g.end : r.start - b.end;
    const int after = c.at_end ? layout.width - r.end : g.start - r.end;
    if (c.expands) {
      EXPECT_GT(before, kFar);
      EXPECT_GT(after, kFar);
    } else {
      // Without an expanding cell GTK hands out no spare width at all, so
      // an end cell then simply follows the start cells.
      EXPECT_LT(before, kNear);
    }
    gtk_tree_view_remove_column(GTK_TREE_VIEW(table.widget), column.column);
    gtk_tree_view_remove_column(GTK_TREE_VIEW(table.widget), filler.column);
  }
}

}  // namespace

/*
 * Builds a real GTK window from an embedded interface description and lets tests fill, click and
 * photograph its tree views. SetUp publishes the fixture's icon factory and file types through
 * global pointers, and TearDown clears them again, so only one fixture can be live at a time. Rows
 * reach "FileList" through the list store; a tree view needs UseTreeModel before AppendTreeRow.
 * ClickCell and Snapshot work on the view's bin window, so ShowWindow has to come first.
 */
#include "tests/gui/widgets/ViewFixture.h"

#include <gdk/gdktestutils.h>

#include "tests/gui/GuiTestSupport.h"

namespace widgetstest {

namespace {

// The window has no "visible" property and stays hidden until ShowWindow, while its children are
// marked visible and appear along with it.
const char kViews[] = R"(<?xml version="1.0" standalone="no"?>
<glade-interface>
<widget class="GtkWindow" id="ViewWindow">
  <property name="title">Views</property>
  <property name="default_width">420</property>
  <property name="default_height">360</property>
  <child>
    <widget class="GtkVBox" id="ViewBox">
      <property name="visible">True</property>
      <child>
        <widget class="GtkTreeView" id="FileList">
          <property name="visible">True</property>
          <property name="headers_visible">True</property>
        </widget>
      </child>
      <child>
        <widget class="GtkTreeView" id="ResultView">
          <property name="visible">True</property>
          <property name="headers_visible">True</property>
        </widget>
      </child>
      <child>
        <widget class="GtkTreeView" id="LoadBasesTreeView">
          <property name="visible">True</property>
        </widget>
      </child>
    </widget>
  </child>
</widget>
</glade-interface>
)";

}  // namespace

std::string StringProperty(gpointer object, const char* name) {
  // g_object_get hands out a copy of the string, which is freed here; an unset (null) string
  // becomes "".
  gchar* value = nullptr;
  g_object_get(object, name, &value, nullptr);
  std::string result = value ? value : "";
  g_free(value);
  return result;
}

bool BoolProperty(gpointer object, const char* name) {
  // Must be a gboolean: g_object_get writes a whole int through the pointer, which would overrun a
  // bool.
  gboolean value = FALSE;
  g_object_get(object, name, &value, nullptr);
  return value;
}

Rgb ColorProperty(gpointer object, const char* name) {
  // The boxed colour also arrives as a copy. Its channels run from 0 to 65535, unlike the 0 to 255
  // that HasColor compares.
  GdkColor* color = nullptr;
  g_object_get(object, name, &color, nullptr);
  Rgb rgb;
  if (color) {
    rgb = {color->red, color->green, color->blue};
    gdk_color_free(color);
  }
  return rgb;
}

void ViewFixture::SetUp() {
  guitest::ChangeInstallation([&](Installation& i) { i.iconDir = VT_SOURCE_DATA_DIR "/icons"; });
  VtStockIcon::factory = &factory_;
  types_ = std::make_unique<VtFileTypeInit>();
  file_type = types_.get();

  // The - 1 keeps the literal's terminating NUL out of the XML handed to the parser.
  xml_ = glade_xml_new_from_buffer(kViews, sizeof kViews - 1, nullptr, nullptr);
  ASSERT_NE(xml_, nullptr);
  window_ = glade_xml_get_widget(xml_, "ViewWindow");
  // The view takes its own reference to the model; the one from this call stays with the fixture
  // until TearDown.
  store_ = gtk_list_store_new(2, G_TYPE_BOOLEAN, G_TYPE_STRING);
  gtk_tree_view_set_model(GTK_TREE_VIEW(glade_xml_get_widget(xml_, "FileList")),
                          GTK_TREE_MODEL(store_));
}

void ViewFixture::TearDown() {
  // TearDown also runs when an ASSERT ended SetUp early, hence the null checks. Destroying the
  // window first makes the views let go of the stores before the fixture drops its own references.
  if (window_) gtk_widget_destroy(window_);
  guitest::Drain();
  if (store_) g_object_unref(store_);
  if (tree_) g_object_unref(tree_);
  if (xml_) g_object_unref(xml_);
  file_type = nullptr;
  types_.reset();
  VtStockIcon::factory = nullptr;
  // GTK's list of default factories is process-wide, so an entry left there would reach into the
  // next test.
  gtk_icon_factory_remove_default(factory_.get());
}

void ViewFixture::UseTreeModel(const char* view_name) {
  // The store is made once: a second call, for another view, shares the same rows.
  if (!tree_) tree_ = gtk_tree_store_new(3, G_TYPE_BOOLEAN, G_TYPE_STRING, G_TYPE_STRING);
  gtk_tree_view_set_model(GTK_TREE_VIEW(glade_xml_get_widget(xml_, view_name)),
                          GTK_TREE_MODEL(tree_));
}

GtkTreeIter ViewFixture::AppendListRow(gboolean ticked, const char* path) {
  GtkTreeIter iter;
  gtk_list_store_append(store_, &iter);
  gtk_list_store_set(store_, &iter, 0, ticked, 1, path, -1);
  return iter;
}

GtkTreeIter ViewFixture::AppendTreeRow(GtkTreeIter* parent, const char* path, const char* status) {
  GtkTreeIter iter;
  // A null parent appends a top-level row.
  gtk_tree_store_append(tree_, &iter, parent);
  gtk_tree_store_set(tree_, &iter, 0, FALSE, 1, path, 2, status, -1);
  return iter;
}

void ViewFixture::ShowWindow() {
  gtk_widget_show(window_);
  // Being mapped is only GTK's side of it; gdk_window_is_viewable also requires the window and its
  // ancestors to be mapped.
  ASSERT_TRUE(guitest::WaitFor([this] {
    return gtk_widget_get_mapped(window_) && gdk_window_is_viewable(window_->window);
  }));
  gdk_window_process_all_updates();
  guitest::Drain();
}

void ViewFixture::ClickCell(GtkTreeViewColumn* column, GtkCellRenderer* cell, int row) {
  GtkTreeView* view = GTK_TREE_VIEW(glade_xml_get_widget(xml_, "FileList"));
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  GdkRectangle area;
  gtk_tree_view_get_cell_area(view, path, column, &area);
  GtkTreeIter iter;
  gtk_tree_model_get_iter(gtk_tree_view_get_model(view), &iter, path);
  gtk_tree_path_free(path);
  // A column's renderers are shared by all rows, so they are loaded with this row's data before
  // their position is asked for.
  gtk_tree_view_column_cell_set_cell_data(column, gtk_tree_view_get_model(view), &iter, FALSE,
                                          FALSE);
  gint start = 0, width = 0;
  ASSERT_TRUE(gtk_tree_view_column_cell_get_position(column, cell, &start, &width));
  // The middle of the cell, in bin window coordinates: area.x 100, start 20 and width 16 give x =
  // 128.
  const gint x = area.x + start + width / 2;
  const gint y = area.y + area.height / 2;
  GdkWindow* bin = gtk_tree_view_get_bin_window(view);
  // These only queue events. ClickCell does not drain them, so handlers run once the caller lets
  // the main loop turn.
  ASSERT_TRUE(gdk_test_simulate_button(bin, x, y, 1, GdkModifierType(0), GDK_BUTTON_PRESS));
  ASSERT_TRUE(gdk_test_simulate_button(bin, x, y, 1, GdkModifierType(0), GDK_BUTTON_RELEASE));
}

Pixbuf ViewFixture::Snapshot(GtkTreeViewColumn* column, int row, const char* view_name) {
  GtkTreeView* view = GTK_TREE_VIEW(glade_xml_get_widget(xml_, view_name));
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  GdkRectangle area;
  // The background area includes the spacing around the cell, which the cell area used by
  // ClickCell leaves out.
  gtk_tree_view_get_background_area(view, path, column, &area);
  gtk_tree_path_free(path);
  // Redraw at once, then wait for the X server to finish, so that the pixels read back are
  // current.
  gtk_widget_queue_draw(GTK_WIDGET(view));
  gdk_window_process_all_updates();
  gdk_flush();
  guitest::Drain();
  return Pixbuf(gdk_pixbuf_get_from_drawable(nullptr, gtk_tree_view_get_bin_window(view), nullptr,
                                             area.x, area.y, 0, 0, area.width, area.height));
}

bool HasColor(GdkPixbuf* pixbuf, int red, int green, int blue) {
  const int n = gdk_pixbuf_get_n_channels(pixbuf);
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
    // Rows may be padded, so each starts at a multiple of the rowstride: 3 pixels of 3 bytes may
    // take 12 bytes, not 9. Alpha, if present, is skipped by the step of n.
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
    for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x, p += n)
      if (p[0] == red && p[1] == green && p[2] == blue) return true;
  }
  return false;
}

}  // namespace widgetstest

// A window with two tree views, laid out by an interface description as
// the program's windows are: "FileList" over a (ticked, path) list store
// and "ResultView" over a (ticked, path, status) tree store. Helpers read
// renderer properties, click cells and read back what was drawn.
#pragma once

#include <glade/glade.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "filetypes/FileType.h"
#include "filetypes/StockIcon.h"

namespace widgetstest {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, ObjectUnref>;

std::string StringProperty(gpointer object, const char* name);
bool BoolProperty(gpointer object, const char* name);
// The red, green and blue of a GdkColor property; -1s when it is unset.
struct Rgb {
  int red = -1, green = -1, blue = -1;
  bool operator==(const Rgb& o) const { return red == o.red && green == o.green && blue == o.blue; }
};
Rgb ColorProperty(gpointer object, const char* name);

class ViewFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Gives "ResultView" its tree store; "FileList" has its list store from
  // the start.
  void UseTreeModel(const char* view_name);

  GtkListStore* Store() const { return store_; }
  GtkTreeModel* Model() const { return GTK_TREE_MODEL(store_); }
  GtkTreeModel* TreeModel() const { return GTK_TREE_MODEL(tree_); }

  GtkTreeIter AppendListRow(gboolean ticked, const char* path);
  GtkTreeIter AppendTreeRow(GtkTreeIter* parent, const char* path, const char* status);

  // Shows the window and waits until it is on screen and drawn.
  void ShowWindow();
  // Presses and releases the mouse button over `cell` of `column` in row
  // `row` of "FileList".
  void ClickCell(GtkTreeViewColumn* column, GtkCellRenderer* cell, int row);
  // What "FileList" shows of `column` in row `row`, after drawing.
  Pixbuf Snapshot(GtkTreeViewColumn* column, int row, const char* view_name = "FileList");

  GladeXML* xml_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkListStore* store_ = nullptr;
  GtkTreeStore* tree_ = nullptr;
  VtIconFactory factory_;
  std::unique_ptr<VtFileTypeInit> types_;
};

// Whether any pixel of `pixbuf` has this colour.
bool HasColor(GdkPixbuf* pixbuf, int red, int green, int blue);

}  // namespace widgetstest

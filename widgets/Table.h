// The builder with which every list and tree of the program gets its
// columns, renderers and model bindings, and the cell-data functions that
// draw the text, icon and check-box cells.
//
// A Table is short-lived: a window's initialiser makes one on the stack for
// a tree view of its interface description, adds columns, connects the
// toggle signal and lets it go. The view owns its columns and renderers;
// no object of this toolkit owns or frees a GTK object.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include <deque>
#include <type_traits>

namespace table_detail {

// The base of Table. Its records are descriptive only: nothing in the
// toolkit reads or changes them.
class column_type {
 public:
  struct column_attr {
    const char* title = nullptr;
    int model_column = -1;
  };

  std::deque<column_attr> columns;
  bool built = false;
  static int index;
};

}  // namespace table_detail

class Table : public table_detail::column_type {
 public:
  class Renderer {
   public:
    // Callers may pass these as plain numbers.
    enum CellRendererType {
      RendererText = 0,
      RendererPixbuf = 1,
      RendererProgress = 2,
      RendererToggle = 3,
    };

    // Packing bits; the first one set, in this order, decides.
    enum : unsigned long {
      PackEndExpand = 4,
      PackEnd = 8,
      PackStart = 2,  // not expanding; what every renderer of the program uses
    };

    // A new GTK renderer of `type`; `attribute` (may be null) is the
    // property bound to a model column when the renderer joins a column.
    Renderer(CellRendererType type, const char* attribute, unsigned long flags);
    Renderer(CellRendererType type, const char* attribute, GtkTreeCellDataFunc func,
             const void* data, unsigned long flags);
    // Wraps an existing renderer: no attribute, no flags, no function.
    explicit Renderer(GtkCellRenderer* renderer);

    // A new, floating GTK renderer of `type`; null for any other value.
    static GtkCellRenderer* GetRenderer(CellRendererType type);

    GtkCellRenderer* renderer;
    const char* attribute;
    unsigned long flags;
    GtkTreeCellDataFunc func;
    const void* data;
  };

  class Column {
   public:
    // Column property bits, applied in this order, so that of a pair given
    // together the second wins.
    enum : unsigned long {
      Resizable = 0x40,
      NotResizable = 0x80,
      Visible = 0x10,
      Invisible = 0x20,
      Clickable = 0x100,
      NotClickable = 0x200,
      Reorderable = 0x400,
      NotReorderable = 0x800,
    };

    // A new GTK column with `title` and the property bits of `flags`
    // (0 keeps every GTK default).
    Column(const char* title, unsigned long flags);
    // Refers to a column that exists already; its properties are left alone.
    explicit Column(GtkTreeViewColumn* existing);

    // Packs `renderer` as its packing bits say, binds its attribute to
    // model column `column` and installs its cell-data function.
    void Add(Renderer& renderer, int column);

    // Appends a wrapping Renderer per renderer of the column, in packing
    // order; returns how many.
    int GetCellRenderers(std::deque<Renderer>& renderers);

    unsigned long flags;
    GtkTreeViewColumn* column;
  };

  // Looks the widget `name` up in `xml`; a missing widget leaves `widget`
  // null.
  Table(const GladeXML* xml, const char* name);

  // Inserts `column` at the end of the view.
  void AppendColumn(Column& column);

  // A new column at the end of the view holding only `renderer`, its
  // attribute bound to model column `column`. The renderer's packing bits
  // and cell-data function are not used here.
  void InsertColumn(const char* title, Renderer& renderer, int column);

  // Appends a Column per column of the view, in view order; returns how
  // many.
  int GetColumns(std::deque<Column>& columns);

  // The tree view; the Table holds no reference on it.
  GtkWidget* widget;
};

// Connects `signal` of the renderer's GTK renderer to `callback` with the
// table's tree view as user data, so a toggle handler always learns which
// view was clicked. Returns the handler id.
gulong Connect(Table::Renderer renderer, const char* signal, GCallback callback, Table& table);

// The same for a handler with the toggle-renderer signature (renderer,
// path string of the toggled row, user data), whatever it returns.
template <typename Result, typename PathString>
gulong Connect(Table::Renderer renderer, const char* signal,
               Result (*callback)(GtkCellRendererToggle*, PathString, gpointer), Table& table) {
  static_assert(std::is_convertible_v<gchar*, PathString>,
                "the second argument of a toggle handler is the row's path string");
  return Connect(renderer, signal, reinterpret_cast<GCallback>(callback), table);
}

// Appends a row to `store` and sets it from (model column, value) pairs
// ended by -1, as gtk_list_store_set takes them. Returns 0.
int InsertRow(GtkListStore* store, ...);

// The number of nodes of `list` (0 for null).
int GlistSize(const GList* list);

// Cell-data functions, bound by name: every one of them paints the cell
// yellow behind what it shows.
extern "C" {
// "text" from the string in model column 1.
void set_func_text_vb(GtkTreeViewColumn* column, GtkCellRenderer* cell, GtkTreeModel* model,
                      GtkTreeIter* iter, gpointer data);
// "text" from the string in model column 0.
void _set_func_text_vb(GtkTreeViewColumn* column, GtkCellRenderer* cell, GtkTreeModel* model,
                       GtkTreeIter* iter, gpointer data);
// "stock-id" of the file-type icon of the path in model column 1; a row
// without a path is left as it is.
void set_func_stock_icon_vb(GtkTreeViewColumn* column, GtkCellRenderer* cell, GtkTreeModel* model,
                            GtkTreeIter* iter, gpointer data);
// "stock-id" "Up".
void _set_func_stock_icon_vb(GtkTreeViewColumn* column, GtkCellRenderer* cell, GtkTreeModel* model,
                             GtkTreeIter* iter, gpointer data);
// The check box is shown on top-level rows only.
void toggle_data_func(GtkTreeViewColumn* column, GtkCellRenderer* cell, GtkTreeModel* model,
                      GtkTreeIter* iter, gpointer data);
}

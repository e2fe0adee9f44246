/*
 * Builds GTK tree view columns from small descriptive objects. A Renderer or Column creates or
 * wraps a GTK object and records its settings; Column::Add packs the renderer and applies its
 * bindings, and AppendColumn hands the column to the view, while InsertColumn makes, binds and
 * inserts a column in one GTK call. The objects hold plain pointers, so a copy refers to the same
 * GTK object. GetColumns and GetCellRenderers go the other way and wrap what a view already holds.
 */
#include "widgets/Table.h"

#include <cstdarg>
#include <memory>

int table_detail::column_type::index = 0;

namespace {

// Frees only the list nodes; the columns or renderers they point to still belong to GTK.
struct ListFree {
  void operator()(GList* list) const { g_list_free(list); }
};

}  // namespace

Table::Renderer::Renderer(CellRendererType type, const char* attribute, unsigned long flags)
    : Renderer(type, attribute, nullptr, nullptr, flags) {}

Table::Renderer::Renderer(CellRendererType type, const char* attribute, GtkTreeCellDataFunc func,
                          const void* data, unsigned long flags)
    : renderer(GetRenderer(type)), attribute(attribute), flags(flags), func(func), data(data) {}

Table::Renderer::Renderer(GtkCellRenderer* renderer)
    : renderer(renderer), attribute(nullptr), flags(0), func(nullptr), data(nullptr) {}

GtkCellRenderer* Table::Renderer::GetRenderer(CellRendererType type) {
  switch (type) {
    case RendererText:
      return gtk_cell_renderer_text_new();
    case RendererPixbuf:
      return gtk_cell_renderer_pixbuf_new();
    case RendererProgress:
      return gtk_cell_renderer_progress_new();
    case RendererToggle:
      return gtk_cell_renderer_toggle_new();
  }
  return nullptr;
}

Table::Column::Column(const char* title, unsigned long flags)
    : flags(flags), column(gtk_tree_view_column_new()) {
  gtk_tree_view_column_set_title(column, title);
  // Both bits of a pair may be given; applying them in this fixed order
  // lets the second one win.
  if (flags & Resizable) gtk_tree_view_column_set_resizable(column, TRUE);
  // With flags 0xC0 both calls run and the column ends up not resizable.
  if (flags & NotResizable) gtk_tree_view_column_set_resizable(column, FALSE);
  if (flags & Visible) gtk_tree_view_column_set_visible(column, TRUE);
  if (flags & Invisible) gtk_tree_view_column_set_visible(column, FALSE);
  if (flags & Clickable) gtk_tree_view_column_set_clickable(column, TRUE);
  if (flags & NotClickable) gtk_tree_view_column_set_clickable(column, FALSE);
  if (flags & Reorderable) gtk_tree_view_column_set_reorderable(column, TRUE);
  if (flags & NotReorderable) gtk_tree_view_column_set_reorderable(column, FALSE);
}

Table::Column::Column(GtkTreeViewColumn* existing) : flags(0), column(existing) {}

void Table::Column::Add(Renderer& renderer, int model_column) {
  // The value 12 (PackEndExpand and PackEnd) packs at the end with expansion, since the first test
  // wins; 0 reaches the last branch and packs at the start with expansion.
  if (renderer.flags & Renderer::PackEndExpand)
    gtk_tree_view_column_pack_end(column, renderer.renderer, TRUE);
  else if (renderer.flags & Renderer::PackEnd)
    gtk_tree_view_column_pack_end(column, renderer.renderer, FALSE);
  else if (renderer.flags & Renderer::PackStart)
    gtk_tree_view_column_pack_start(column, renderer.renderer, FALSE);
  else
    gtk_tree_view_column_pack_start(column, renderer.renderer, TRUE);

  // Binding follows packing because GTK looks the renderer up among those the column already
  // holds.
  if (renderer.attribute)
    gtk_tree_view_column_set_attributes(column, renderer.renderer, renderer.attribute, model_column,
                                        nullptr);
  // For each row GTK applies the bound attribute first and then calls this function, which can
  // therefore override it. No destroy notify is given, so the caller must keep data alive as long
  // as the column may draw.
  if (renderer.func)
    gtk_tree_view_column_set_cell_data_func(column, renderer.renderer, renderer.func,
                                            const_cast<void*>(renderer.data), nullptr);
}

int Table::Column::GetCellRenderers(std::deque<Renderer>& renderers) {
  std::unique_ptr<GList, ListFree> cells(gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column)));
  int added = 0;
  // Appends without clearing, so the returned count is smaller than renderers.size() when the
  // deque already had entries.
  for (GList* l = cells.get(); l; l = l->next, ++added)
    renderers.emplace_back(GTK_CELL_RENDERER(l->data));
  return added;
}

Table::Table(const GladeXML* xml, const char* name)
    : widget(glade_xml_get_widget(const_cast<GladeXML*>(xml), name)) {}

void Table::AppendColumn(Column& column) {
  gtk_tree_view_insert_column(GTK_TREE_VIEW(widget), column.column, -1);
}

void Table::InsertColumn(const char* title, Renderer& renderer, int column) {
  if (renderer.attribute)
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(widget), -1, title, renderer.renderer,
                                                renderer.attribute, column, nullptr);
  else
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(widget), -1, title, renderer.renderer,
                                                nullptr);
}

int Table::GetColumns(std::deque<Column>& columns) {
  std::unique_ptr<GList, ListFree> list(gtk_tree_view_get_columns(GTK_TREE_VIEW(widget)));
  int added = 0;
  for (GList* l = list.get(); l; l = l->next, ++added)
    columns.emplace_back(GTK_TREE_VIEW_COLUMN(l->data));
  return added;
}

gulong Connect(Table::Renderer renderer, const char* signal, GCallback callback, Table& table) {
  // The widget pointer is read here once, so the handler does not depend on the Table still
  // existing when the signal fires.
  return g_signal_connect_data(renderer.renderer, signal, callback, table.widget, nullptr,
                               static_cast<GConnectFlags>(0));
}

int InsertRow(GtkListStore* store, ...) {
  GtkTreeIter iter;
  gtk_list_store_append(store, &iter);
  va_list args;
  // GTK reads column and value pairs until it meets -1; without that end mark it would read beyond
  // the arguments passed.
  va_start(args, store);
  gtk_list_store_set_valist(store, &iter, args);
  va_end(args);
  return 0;
}

int GlistSize(const GList* list) {
  int size = 0;
  for (; list; list = list->next) ++size;
  return size;
}

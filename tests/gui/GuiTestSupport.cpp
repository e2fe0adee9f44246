#include "GuiTestSupport.h"

#include <memory>

namespace guitest {

void Drain() {
  while (gtk_events_pending()) gtk_main_iteration();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (gtk_events_pending())
      gtk_main_iteration();
    else
      g_usleep(1000);
  }
  return true;
}

void ResetInstallation() {
  Installation installation = InstalledPrograms();
  installation.gladeDir = std::string(VT_SOURCE_DATA_DIR) + "/glade";
  installation.iconDir = std::string(VT_SOURCE_DATA_DIR) + "/icons";
  SetInstallation(installation);
}

void ChangeInstallation(const std::function<void(Installation&)>& change) {
  Installation installation = TheInstallation();
  change(installation);
  SetInstallation(installation);
}

std::string GladeFile(const std::string& name) {
  return std::string(VT_SOURCE_DATA_DIR) + "/glade/" + name;
}

namespace {

void CollectShownTexts(GtkTreeView* view, GtkTreeViewColumn* column, GtkCellRenderer* text,
                       GtkTreeIter* parent, std::vector<std::string>& out) {
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_iter_children(model, &iter, parent); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gtk_tree_view_column_cell_set_cell_data(column, model, &iter,
                                            gtk_tree_model_iter_has_child(model, &iter), TRUE);
    gint width = 0, height = 0;
    gtk_cell_renderer_get_size(text, GTK_WIDGET(view), nullptr, nullptr, nullptr, &width, &height);
    gchar* shown = nullptr;
    g_object_get(text, "text", &shown, nullptr);
    out.push_back(shown ? shown : "");
    g_free(shown);
    CollectShownTexts(view, column, text, &iter, out);
  }
}

}  // namespace

std::vector<std::string> ShownTexts(GtkTreeView* view) {
  std::vector<std::string> out;
  GtkTreeViewColumn* column = gtk_tree_view_get_column(view, 0);
  GtkCellRenderer* text = nullptr;
  GList* cells = column ? gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column)) : nullptr;
  for (GList* l = cells; l; l = l->next)
    if (GTK_IS_CELL_RENDERER_TEXT(l->data)) text = GTK_CELL_RENDERER(l->data);
  g_list_free(cells);
  if (!text) {
    g_critical("the first column of the view has no text cell");
    return out;
  }
  CollectShownTexts(view, column, text, nullptr, out);
  return out;
}

namespace {

struct Answer {
  std::function<void(GtkDialog*)> fn;
};

gboolean TryAnswer(gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  GList* toplevels = gtk_window_list_toplevels();
  GtkDialog* dialog = nullptr;
  for (GList* l = toplevels; l; l = l->next) {
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
        gtk_window_get_modal(GTK_WINDOW(l->data))) {
      dialog = GTK_DIALOG(l->data);
    }
  }
  g_list_free(toplevels);
  if (!dialog) return TRUE;  // not shown yet: try again
  std::unique_ptr<Answer> owned(answer);
  owned->fn(dialog);
  return FALSE;
}

}  // namespace

void AnswerNextDialog(std::function<void(GtkDialog*)> answer) {
  g_timeout_add(20, TryAnswer, new Answer{std::move(answer)});
}

}  // namespace guitest

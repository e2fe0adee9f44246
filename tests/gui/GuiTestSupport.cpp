/*
 * Drives a GTK interface from inside the test process and reads back what it displays. The
 * answering helpers return at once: they leave a GLib timeout behind that polls until a dialog is
 * up, so a test queues the answer before it starts the action that opens the dialog. The answer's
 * heap record belongs to the timeout until it fires. Choosers take two such stages, one to fill in
 * the name and one to press OK. The reading helpers flatten models and views into plain strings,
 * turning nulls into fixed text so that rows can be compared directly.
 */
#include "GuiTestSupport.h"

#include <memory>

namespace guitest {

void Drain() {
  while (gtk_events_pending()) gtk_main_iteration();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero timeout.
    if (std::chrono::steady_clock::now() > deadline) return false;
    // One event at a time, so that the condition is looked at between events; the short sleep when
    // idle, instead of a blocking iteration, keeps the deadline in force.
    if (gtk_events_pending())
      gtk_main_iteration();
    else
      g_usleep(1000);
  }
  return true;
}

void ResetInstallation() {
  // Starts from the installed programs, not from the current installation, so earlier changes by
  // ChangeInstallation are dropped.
  Installation installation = InstalledPrograms();
  installation.gladeDir = std::string(VT_SOURCE_DATA_DIR) + "/glade";
  installation.iconDir = std::string(VT_SOURCE_DATA_DIR) + "/icons";
  SetInstallation(installation);
}

void ChangeInstallation(const std::function<void(Installation&)>& change) {
  // Edits a copy of the current installation, so successive changes add up until the next reset.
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
    // One renderer serves all rows: this loads the row's values into it, and without it the text
    // read below would not be this row's.
    gtk_tree_view_column_cell_set_cell_data(column, model, &iter,
                                            gtk_tree_model_iter_has_child(model, &iter), TRUE);
    gint width = 0, height = 0;
    // The size itself is not used; asking for it makes the renderer lay the text out, which is
    // where Pango complains about bad UTF-8.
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
  // No early exit: with several text cells in the column, the last one is taken.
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
    // Hidden and non-modal dialogs are passed over, and the search runs on, so the last match in
    // GTK's list wins.
    if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
        gtk_window_get_modal(GTK_WINDOW(l->data))) {
      dialog = GTK_DIALOG(l->data);
    }
  }
  g_list_free(toplevels);
  if (!dialog) return TRUE;  // not shown yet: try again
  // Takes the record over from the timeout; returning FALSE then removes the source, so it is
  // answered once.
  std::unique_ptr<Answer> owned(answer);
  owned->fn(dialog);
  return FALSE;
}

}  // namespace

void CloseWithFrame(GtkWidget* window) {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // gdk_event_free drops a reference to the event's window, so the event needs one of its own; it
  // also keeps the GdkWindow valid if the handler destroys the widget.
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void AnswerNextDialog(std::function<void(GtkDialog*)> answer) {
  g_timeout_add(20, TryAnswer, new Answer{std::move(answer)});
}

namespace {

GtkWidget* FindButton(GtkWidget* root, const char* name) {
  if (!root) return nullptr;
  // Compares the widget name, not the label; the search is depth first and stops at the first
  // match.
  if (GTK_IS_BUTTON(root) && std::string(gtk_widget_get_name(root)) == name) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) found = FindButton(GTK_WIDGET(l->data), name);
  g_list_free(children);
  return found;
}

struct ChooserAnswer {
  std::string path;
  GtkFileChooser* chooser = nullptr;
  int tries = 0;
};

// The chooser takes a name over once its folder is loaded, in the
// background: OK is pressed when it reports the name back.
gboolean PressOkWhenChosen(gpointer data) {
  auto* answer = static_cast<ChooserAnswer*>(data);
  gchar* current = gtk_file_chooser_get_filename(answer->chooser);
  const bool chosen = current && answer->path == current;
  g_free(current);
  // At 10 ms a try this gives up after about 5 seconds; OK is then pressed anyway, so the test
  // goes on instead of hanging in the dialog.
  if (!chosen && ++answer->tries < 500) return TRUE;
  std::unique_ptr<ChooserAnswer> owned(answer);
  gtk_button_clicked(GTK_BUTTON(FindButton(GTK_WIDGET(owned->chooser), "OKButton")));
  return FALSE;
}

void CollectOutline(GtkTreeModel* model, GtkTreeIter* parent, int indent, std::string& out) {
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_iter_children(model, &iter, parent); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gboolean ticked = FALSE;
    gchar* name = nullptr;
    gchar* status = nullptr;
    gtk_tree_model_get(model, &iter, 0, &ticked, 1, &name, 2, &status, -1);
    // A ticked child "a" with status "ok" and children of its own gives "  x|a|ok [+]".
    out += std::string(indent, ' ') + (ticked ? "x|" : "-|") + (name ? name : "(null)") + "|" +
           (status ? status : "(null)") +
           (gtk_tree_model_iter_has_child(model, &iter) ? " [+]" : "") + "\n";
    g_free(name);
    g_free(status);
    CollectOutline(model, &iter, indent + 2, out);
  }
}

}  // namespace

void AnswerChooser(const std::string& path) {
  AnswerNextDialog([path](GtkDialog* dialog) {
    if (path.empty()) {
      gtk_button_clicked(GTK_BUTTON(FindButton(GTK_WIDGET(dialog), "CancelButton")));
      return;
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
      const std::string::size_type slash = path.rfind('/');
      // For "/tmp/a.txt" the slash is at 4, giving "/tmp" and "a.txt"; for "/a.txt" it is at 0,
      // and the length 1 keeps "/" as the folder.
      gtk_file_chooser_set_current_folder(chooser, path.substr(0, slash ? slash : 1).c_str());
      gtk_file_chooser_set_current_name(chooser, path.substr(slash + 1).c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    }
    // A second timeout, because the chooser needs the main loop to run before it reports the name.
    g_timeout_add(10, PressOkWhenChosen, new ChooserAnswer{path, chooser});
  });
}

bool Active(GtkWidget* toggle) {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle));
}

std::string EntryText(GtkWidget* entry) {
  return gtk_entry_get_text(GTK_ENTRY(entry));
}

std::string StatusBarText(GtkWidget* status_bar) {
  GtkWidget* area = gtk_statusbar_get_message_area(GTK_STATUSBAR(status_bar));
  std::string text;
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* l = children; l; l = l->next) {
    if (GTK_IS_LABEL(l->data)) text = gtk_label_get_text(GTK_LABEL(l->data));
  }
  g_list_free(children);
  return text;
}

std::vector<std::string> ColumnTexts(GtkTreeModel* model, int column) {
  std::vector<std::string> texts;
  GtkTreeIter iter;
  // Stepping with iter_next stays among siblings, so nested rows are not visited.
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, column, &text, -1);
    texts.push_back(text ? text : "");
    g_free(text);
  }
  return texts;
}

std::string Outline(GtkTreeModel* model) {
  std::string out;
  CollectOutline(model, nullptr, 0, out);
  return out;
}

}  // namespace guitest

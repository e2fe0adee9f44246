// A drag source of the test's own, in a process of its own as a file
// manager is: a small window at the screen's top left corner that drags
// the URIs it is given (text/uri-list), offered for copy and for move, or
// with --move-or-link for move and link only (what a source that proposes
// a move gives). It says on standard output, one line each, when it is
// ready, when the drag began, when the target asked it to delete what it
// gave, and how the drag ended; it ends with the drag.
//   desktop_drag_source [--move-or-link] URI...
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> uris;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void OnBegin(GtkWidget*, GdkDragContext*, gpointer) {
  Say("begin");
}

void OnGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  std::vector<gchar*> list;
  for (std::string& uri : uris) list.push_back(&uri[0]);
  list.push_back(nullptr);
  gtk_selection_data_set_uris(data, list.data());
}

void OnDelete(GtkWidget*, GdkDragContext*, gpointer) {
  Say("delete");
}

void OnEnd(GtkWidget*, GdkDragContext* context, gpointer) {
  const GdkDragAction action = gdk_drag_context_get_selected_action(context);
  Say(std::string("end ") + (action == GDK_ACTION_COPY   ? "copy"
                             : action == GDK_ACTION_MOVE ? "move"
                             : action == GDK_ACTION_LINK ? "link"
                                                         : "none"));
  gtk_main_quit();
}

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer) {
  Say("ready");
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int first = 1;
  GdkDragAction actions = static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE);
  if (argc > 1 && std::string(argv[1]) == "--move-or-link") {
    actions = static_cast<GdkDragAction>(GDK_ACTION_MOVE | GDK_ACTION_LINK);
    first = 2;
  }
  for (int i = first; i < argc; ++i) uris.push_back(argv[i]);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_widget_set_size_request(box, 120, 60);
  gtk_container_add(GTK_CONTAINER(window), box);
  static const GtkTargetEntry kUriList[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, kUriList, 1, actions);
  g_signal_connect(box, "drag-begin", G_CALLBACK(OnBegin), nullptr);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(OnGet), nullptr);
  g_signal_connect(box, "drag-data-delete", G_CALLBACK(OnDelete), nullptr);
  g_signal_connect(box, "drag-end", G_CALLBACK(OnEnd), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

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

std::string GladeFile(const std::string& name) {
  return std::string(VT_SOURCE_DATA_DIR) + "/glade/" + name;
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

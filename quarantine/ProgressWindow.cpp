/*
 * Builds a dialog that holds all input from construction to destruction, yet shows only once the
 * change has run long enough. The store drives it: each call of the progress callback moves the
 * bar, checks whether the window is due and runs the waiting events. Cancel or closing only sets a
 * flag during those events, and the callback's return value carries it back to the store.
 */
#include "quarantine/ProgressWindow.h"

#include <glib/gi18n-lib.h>

#include "config/OwnedText.h"

namespace quarantine {

unsigned ProgressShowMs = kProgressShowMs;

ProgressWindow::ProgressWindow(GtkWidget* parent, const std::string& title)
    : started_(std::chrono::steady_clock::now()) {
  GtkWindow* owner = parent ? GTK_WINDOW(gtk_widget_get_toplevel(parent)) : nullptr;
  window_ = gtk_dialog_new_with_buttons(title.c_str(), owner, GTK_DIALOG_DESTROY_WITH_PARENT,
                                        GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, nullptr);
  gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_container_set_border_width(GTK_CONTAINER(window_), 6);
  GtkWidget* box = gtk_vbox_new(FALSE, 12);
  gtk_container_set_border_width(GTK_CONTAINER(box), 6);
  label_ = gtk_label_new("");
  gtk_misc_set_alignment(GTK_MISC(label_), 0, 0.5);
  gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_width_chars(GTK_LABEL(label_), 50);
  bar_ = gtk_progress_bar_new();
  atk_object_set_name(gtk_widget_get_accessible(bar_), _("Quarantine progress"));
  gtk_box_pack_start(GTK_BOX(box), label_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), bar_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(window_))), box, TRUE, TRUE, 0);
  // Shows the contents only. The window itself stays hidden until ShowWhenDue() finds that the
  // time has come.
  gtk_widget_show_all(box);
  g_signal_connect(window_, "response", G_CALLBACK(OnResponse), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  // Input is ours from now on, before the window shows: a click in the
  // main window in the meantime would act on rows that are being moved.
  gtk_grab_add(window_);
  ShowWhenDue();
}

ProgressWindow::~ProgressWindow() {
  // The grab ends before its widget is destroyed, so that input returns to the other windows.
  gtk_grab_remove(window_);
  gtk_widget_destroy(window_);
}

void ProgressWindow::Begin(const std::string& shown, unsigned index, unsigned count) {
  OwnedText text(g_strdup_printf(_("%s (%u of %u)"), shown.c_str(), index, count));
  gtk_label_set_text(GTK_LABEL(label_), text.get());
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), 0.0);
  ShowWhenDue();
}

// The callback keeps `this`, so it must not outlive the window. Update() runs first, so a Cancel
// handled among its events stops the change in this same call.
Progress ProgressWindow::Callback() {
  return [this](std::uint64_t done, std::uint64_t total) {
    Update(done, total);
    return !cancelled_;
  };
}

void ProgressWindow::Update(std::uint64_t done, std::uint64_t total) {
  // A total of 0 leaves the bar alone, which avoids a division by zero. A file that grew past its
  // total stays at 1.0; 30 of 120 bytes gives 0.25.
  if (total > 0)
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_),
                                  done >= total ? 1.0 : static_cast<double>(done) / total);
  ShowWhenDue();
  while (gtk_events_pending()) gtk_main_iteration();
}

void ProgressWindow::ShowWhenDue() {
  if (shown_) return;
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  if (elapsed < std::chrono::milliseconds(ProgressShowMs)) return;
  shown_ = true;
  gtk_widget_show(window_);
}

// Any response counts as Cancel. The window stays alive here, because the running change still
// uses it.
void ProgressWindow::OnResponse(GtkDialog*, gint, gpointer self) {
  static_cast<ProgressWindow*>(self)->cancelled_ = true;
}

gboolean ProgressWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<ProgressWindow*>(self)->cancelled_ = true;
  return TRUE;  // the window goes when the change has stopped
}

}  // namespace quarantine

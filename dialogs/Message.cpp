/*
 * Builds modal GTK message dialogs and waits for the user's answer. Notice and Confirm both get a
 * dialog without buttons from NewMessage, add their own, block in gtk_dialog_run and destroy the
 * dialog before they return.
 */
#include "dialogs/Message.h"

#include "widgets/DisplayText.h"

GtkWidget* NewMessage(GtkWidget* parent, GtkMessageType type, const std::string& title,
                      const std::string& headline, const std::string& details) {
  // A `parent` must already sit inside a window: the topmost widget above it is cast to GtkWindow.
  GtkWindow* owner = parent ? GTK_WINDOW(gtk_widget_get_toplevel(parent)) : nullptr;
  // The texts go through "%s" because GTK takes a printf format here; a "%" in a file name would
  // otherwise be read as a directive.
  GtkWidget* dialog = gtk_message_dialog_new(
      owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", DisplayText(headline).c_str());
  if (!details.empty())
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             DisplayText(details).c_str());
  if (!title.empty()) {
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    atk_object_set_name(gtk_widget_get_accessible(dialog), title.c_str());
  }
  return dialog;
}

void Notice(GtkWidget* parent, GtkMessageType type, const std::string& headline,
            const std::string& details) {
  // The empty title leaves both the window title and the accessible name as GTK set them.
  GtkWidget* dialog = NewMessage(parent, type, std::string(), headline, details);
  gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

bool Confirm(GtkWidget* parent, GtkMessageType type, const std::string& title,
             const std::string& headline, const std::string& details, const std::string& action,
             bool actionFirst, const char* keep) {
  GtkWidget* dialog = NewMessage(parent, type, title, headline, details);
  gtk_dialog_add_button(GTK_DIALOG(dialog), keep ? keep : GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), action.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog),
                                  actionFirst ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Closing the window or pressing Escape gives another response than ACCEPT, so it counts as
  // `keep`.
  return response == GTK_RESPONSE_ACCEPT;
}

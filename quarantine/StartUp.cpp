/*
 * Shows the outcome of opening the quarantine at start-up. OpenAtStartUp() fills two separate
 * results: a reason the store is unusable goes to the status bar, and the notes of recovery go
 * into a window of their own.
 */
#include "quarantine/StartUp.h"

#include <glib/gi18n-lib.h>

#include <string>
#include <vector>

#include "config/OwnedText.h"
#include "dialogs/Message.h"
#include "quarantine/UserStore.h"
#include "widgets/DisplayText.h"

namespace quarantine {

namespace {

// Not modal: the program is usable at once, and the notes stay readable
// beside it until they are closed.
GtkWidget* ShowNotes(GtkWidget* parent, const std::vector<std::string>& notes) {
  std::string text;
  // The separator goes before each note but the first, so "a" and "b" become "a", a blank line,
  // "b".
  for (const std::string& note : notes) text += (text.empty() ? "" : "\n\n") + note;
  GtkWidget* dialog = NewMessage(
      parent, GTK_MESSAGE_INFO, _("Quarantine"),
      _("The quarantine found changes that were cut short when the program last ended."), text);
  gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
  gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE);
  // Closing by the title bar also emits "response", so either way the window destroys itself; the
  // pointer returned to the caller is dead from then on.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
  return dialog;
}

}  // namespace

GtkWidget* StartUpQuarantine(GtkWidget* parent, GtkWidget* statusbar) {
  std::vector<std::string> notes;
  std::string problem;
  OpenAtStartUp(&notes, &problem);
  // Without a status bar the reason is dropped, and the null result alone does not tell this from
  // a store in order.
  if (!problem.empty() && statusbar) {
    OwnedText line(
        g_strdup_printf(_("The quarantine cannot be used: %s"), DisplayText(problem).c_str()));
    gtk_statusbar_push(GTK_STATUSBAR(statusbar), 0, line.get());
  }
  return notes.empty() ? nullptr : ShowNotes(parent, notes);
}

}  // namespace quarantine

/*
 * Keeps at most one About window, built when the menu item is activated and remembered in a
 * file-wide pointer. Activating the item again brings the open window forward. A response destroys
 * the window, and its destruction clears the pointer, so the next activation builds a new one.
 */
#include "app/About.h"

#include <glib/gi18n-lib.h>

#include <cstdlib>
#include <cstring>

#include "app/HelpMenu.h"
#include "app/MainWindow.h"
#include "config/InstallPaths.h"
#include "config/Installation.h"

namespace {

GtkWidget* about = nullptr;

// The page opens in the program's browser, as its documentation does.
gboolean OpenLink(GtkAboutDialog*, const gchar* uri, gpointer) {
  // The command ends in "&", so the shell returns at once and the status tells nothing about
  // whether the browser started.
  const int status = std::system(DocumentationCommand(TheInstallation().browser, uri).c_str());
  static_cast<void>(status);
  // TRUE tells GTK the link is dealt with; otherwise its default handler would open the page as
  // well.
  return TRUE;
}

void Answered(GtkDialog* dialog, gint, gpointer) {
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

GtkWidget* AboutWindow() {
  return about;
}

int on_AboutItem_activate(GtkWidget*, gpointer) {
  if (about) {
    gtk_window_present(GTK_WINDOW(about));
    return 0;
  }
  about = gtk_about_dialog_new();
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(about);
  // Writes null into `about` when the widget goes, however that happens, including along with the
  // main window. Without it the next activation would present a destroyed widget.
  g_signal_connect(about, "destroy", G_CALLBACK(gtk_widget_destroyed), &about);
  g_signal_connect(about, "response", G_CALLBACK(Answered), nullptr);
  g_signal_connect(about, "activate-link", G_CALLBACK(OpenLink), nullptr);
  if (VantorScannerMainWindow)
    gtk_window_set_transient_for(GTK_WINDOW(about), GTK_WINDOW(VantorScannerMainWindow));
  gtk_window_set_destroy_with_parent(GTK_WINDOW(about), TRUE);
  gtk_about_dialog_set_program_name(dialog, _("Vantor Scanner"));
  gtk_about_dialog_set_version(dialog, VT_PROGRAM_VERSION);
  gtk_about_dialog_set_comments(
      dialog, _("Scan folders and files for viruses, cure or delete what is found"));
  gtk_about_dialog_set_copyright(dialog, _("Copyright © 2026 Vantor"));
  gtk_about_dialog_set_license(
      dialog, _("This program is free software; you can redistribute it and/or modify it under "
                "the terms of the GNU General Public License as published by the Free Software "
                "Foundation; either version 2 of the License, or (at your option) any later "
                "version.\n\nThis program comes with absolutely no warranty. See the GNU General "
                "Public License for details."));
  gtk_about_dialog_set_wrap_license(dialog, TRUE);
  gtk_about_dialog_set_website(dialog, paths::HomePage);
  gtk_about_dialog_set_website_label(dialog, _("The project's page"));
  gtk_about_dialog_set_logo_icon_name(dialog, "vantorgui");
  // TRANSLATORS: your name (and address) here, one translator a line; it
  // shows under Credits in the About window.
  const char* translators = _("translator-credits");
  // gettext returns the message itself when the catalogue has no translation, so an equal string
  // means there are no translators to credit.
  if (std::strcmp(translators, "translator-credits") != 0)
    gtk_about_dialog_set_translator_credits(dialog, translators);
  gtk_widget_show(about);
  return 0;
}

#include "dialogs/Dialogs.h"

#include <glib/gi18n-lib.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "config/InstallPaths.h"
#include "config/Installation.h"
#include "config/OwnedText.h"
#include "dialogs/Message.h"
#include "widgets/Shell.h"

namespace {

// The response of the open chooser's Select Folder button (its interface
// file gives it): one of the program's own, which the chooser does not
// take for "open what is selected".
constexpr gint kSelectFolderResponse = 1;

// The answers of the dialog that is running. The handlers inside the
// interface files fill them while the dialog runs modally; the function
// that ran it hands them to its caller.
OwnedText chosen_file;
OwnedText entered_text;

// Loads `file` afresh (its handlers connected by name), runs its dialog
// `widget` modally, destroys it. Returns the response, or
// GTK_RESPONSE_NONE when the dialog could not be loaded.
gint RunDialog(const char* file, const char* widget) {
  VtGladeInit glade;
  const std::string path = TheInstallation().GladeFile(file);
  GtkWidget* dialog = glade.Open(path.c_str(), widget);
  if (!dialog || !GTK_IS_DIALOG(dialog)) return GTK_RESPONSE_NONE;
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response;
}

char* RunChooser(const char* file, const std::string& initial) {
  chosen_file.reset();
  VtGladeInit glade;
  const std::string path = TheInstallation().GladeFile(file);
  GtkWidget* dialog = glade.Open(path.c_str(), "FileChooserDialog");
  if (!dialog || !GTK_IS_FILE_CHOOSER(dialog)) return nullptr;
  // No initial name (a settings file name not yet known): the chooser's
  // own starting folder serves.
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (!initial.empty() && gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE &&
      !g_file_test(initial.c_str(), G_FILE_TEST_EXISTS)) {
    // A chooser selects only a file that is there: a name still to be
    // written goes into the save chooser's name field, in its folder.
    OwnedText folder(g_path_get_dirname(initial.c_str()));
    OwnedText base(g_path_get_basename(initial.c_str()));
    OwnedText shown(g_filename_display_name(base.get()));
    gtk_file_chooser_set_current_folder(chooser, folder.get());
    gtk_file_chooser_set_current_name(chooser, shown.get());
  } else if (!initial.empty()) {
    gtk_file_chooser_set_filename(chooser, initial.c_str());
  }
  // A name kept by OK or Select Folder in this run only counts if that
  // button also ended the run: Cancel or closing the window after an OK
  // that the chooser refused (a typed folder name, for instance) is no
  // choice.
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  if (response != GTK_RESPONSE_OK && response != kSelectFolderResponse) chosen_file.reset();
  gtk_widget_destroy(dialog);
  return chosen_file.release();
}

}  // namespace

char* OpenFile(const std::string& initial) {
  return RunChooser("FileChooserDialog.glade", initial);
}

char* SaveFile(const std::string& initial) {
  return RunChooser("SaveFileChooserDialog.glade", initial);
}

void ShowError(const std::string& what, const std::string& why) {
  GtkWidget* dialog = NewMessage(nullptr, GTK_MESSAGE_ERROR, "VantorGUI_Unix", what, why);
  gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

char* TextDialog() {
  entered_text.reset();
  if (RunDialog("TextDialog.glade", "TextDialog") == GTK_RESPONSE_DELETE_EVENT)
    entered_text.reset();
  return entered_text.release();
}

extern "C" {

int on_OKButton_clicked(GtkFileChooser* chooser) {
  chosen_file.reset(chooser ? gtk_file_chooser_get_filename(chooser) : nullptr);
  return 0;
}

int on_SelectFolderButton_clicked(GtkFileChooser* chooser) {
  chosen_file.reset();
  if (!chooser) return 0;
  OwnedText selected(gtk_file_chooser_get_filename(chooser));
  if (selected && g_file_test(selected.get(), G_FILE_TEST_IS_DIR))
    chosen_file = std::move(selected);
  else
    chosen_file.reset(gtk_file_chooser_get_current_folder(chooser));
  return 0;
}

int on_ApplyButton_clicked(GtkEntry* entry) {
  entered_text.reset();
  if (!entry) return 0;
  // The text is used as a file name template, so it takes the file
  // system's encoding; text with no form there is no answer.
  entered_text.reset(
      g_filename_from_utf8(gtk_entry_get_text(entry), -1, nullptr, nullptr, nullptr));
  return 0;
}

int on_CencelButton_clicked() {
  entered_text.reset();
  return 0;
}

int on_dialog_destroy(GtkWidget* widget) {
  std::printf("%s=%" PRIXPTR "\n", "on_dialog_destroy", reinterpret_cast<uintptr_t>(widget));
  std::fflush(stdout);
  if (widget) gtk_widget_hide(widget);
  return 0;
}

int on_LogButton_clicked() {
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}

int on_EntryDialog_clicked(GtkEntry* entry) {
  OwnedText name(OpenFile(paths::WorkDir));
  if (!name) return -1;
  // The entry shows UTF-8; a name that has no UTF-8 form would show up
  // garbled and be read back as another path, so it is not put there.
  OwnedText shown(g_filename_to_utf8(name.get(), -1, nullptr, nullptr, nullptr));
  if (!shown || !entry) return -1;
  gtk_entry_set_text(entry, shown.get());
  return 0;
}

}  // extern "C"

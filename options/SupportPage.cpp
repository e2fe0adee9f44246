// The programs section and the support page: the vendor's support
// channels, and sending a suspicious file to the virus laboratory.
#include <glib/gi18n-lib.h>
#include <sys/stat.h>

#include <string>

#include "config/Installation.h"
#include "dialogs/Dialogs.h"
#include "options/ExternalPrograms.h"
#include "options/OptionsDialog.h"
#include "options/OptionsPages.h"
#include "options/VendorEndpoints.h"
#include "widgets/Shell.h"

extern "C" {
GtkWidget* BrowserComboBoxEntry = nullptr;
GtkWidget* MailComboBoxEntry = nullptr;
}

namespace {

const WidgetName kProgramNames[] = {
    {"BrowserComboBoxEntry", &BrowserComboBoxEntry},
    {"MailComboBoxEntry", &MailComboBoxEntry},
};
constexpr WidgetTable kProgramWidgets(kProgramNames);

}  // namespace

int Programs_SetDefault(const GladeXML*) {
  gtk_combo_box_set_active(GTK_COMBO_BOX(BrowserComboBoxEntry), 0);
  gtk_combo_box_set_active(GTK_COMBO_BOX(MailComboBoxEntry), 0);
  return 0;
}

const WidgetTable& ProgramWidgets() {
  return kProgramWidgets;
}

namespace {

// A notice window of its own interface file; it closes itself.
void ShowNotice(const char* file, const char* window) {
  VtGladeInit init;
  init.Open(TheInstallation().GladeFile(file).c_str(), window);
}

// Says that the file did not go out, and why; the notice closes itself.
void ShowNotSent(const std::string& why) {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                             GTK_BUTTONS_CLOSE, "%s", _("The file was not sent."));
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", why.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), _("Send file"));
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace

void SendFileForAnalysis(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // The window waits: the file is on its way when send-pr returns. A
    // send-pr that could not run or failed sent nothing, and the notice
    // that the file is being sent would tell the user the opposite.
    std::string why;
    if (options::RunAndWait({TheInstallation().sendPr, vendor::BugReportAddress, "-s",
                             "Check_this_file", "-a", path},
                            &why))
      ShowNotice("SendFile.glade", "SendingFile");
    else
      ShowNotSent(why);
  } else {
    ShowNotice("Dir.glade", "NotFile");
  }
}

extern "C" {

int on_BugReportButton_clicked(GtkWidget*, gpointer) {
  options::StartInBackground({TheInstallation().mail, "--compose", vendor::BugReportAddress});
  return 0;
}

int on_RequestToSupportButton_clicked(GtkWidget*, gpointer) {
  options::OpenInBrowser(vendor::SupportPage);
  return 0;
}

int on_ForumButton_clicked(GtkWidget*, gpointer) {
  options::OpenInBrowser(vendor::ForumPage);
  return 0;
}

int on_VantorComButton_clicked(GtkWidget*, gpointer) {
  options::OpenInBrowser(vendor::HomePage);
  return 0;
}

int on_SendFileForCheckButton_clicked(GtkWidget*, gpointer) {
  OwnedText name(OpenFile("/"));
  if (name) SendFileForAnalysis(name.get());  // nothing chosen: nothing to send
  return 0;
}

}  // extern "C"

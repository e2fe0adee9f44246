// The check-mode, actions, programs and support pages of the options
// dialog. Each page fill reads the working copy OptionsConf; each handler
// writes into it at once.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

#include <string>

#include "widgets/WidgetTable.h"

// Fills the check-mode page; drops a pending "Save as".
int Checking_SetDefault(const GladeXML* xml);
// Fills the eleven action combo boxes.
int Actions_SetDefault(const GladeXML* xml);
// The index of `word` in the action word table ("Report", "Cure",
// "Delete"); 0 for any other word.
int actions_set_default_helper(const char* word);
// Shows the first browser and the first mail program.
int Programs_SetDefault(const GladeXML* xml);
// Sends the file `path` (symbolic links followed) to the virus laboratory
// through send-pr and waits for it, then shows the "SendingFile" notice, or
// a notice that the file was not sent when send-pr could not run or
// failed; anything but a regular file shows "NotFile" and sends nothing.
void SendFileForAnalysis(const std::string& path);

// The widgets of these pages, bound when their dialog opens and forgotten
// when it goes. The fills below take the interface tree only because their
// callers name it; they fill the bound widgets.
const WidgetTable& ActionPageWidgets();
const WidgetTable& CheckModePageWidgets();
const WidgetTable& ProgramWidgets();

extern "C" {
// Widgets of the open dialog, named like them; null while none is open.
extern GtkWidget* InfoLabel;
extern GtkWidget* AdvancedOptionsButton;
extern GtkWidget* InfectedFiles;
extern GtkWidget* IncurableFiles;
extern GtkWidget* ActionRiskware;
extern GtkWidget* ActionJokes;
extern GtkWidget* ActionInfectedMail;
extern GtkWidget* ActionInfectedContainer;
extern GtkWidget* ActionInfectedArchive;
extern GtkWidget* ActionHacktools;
extern GtkWidget* ActionDialers;
extern GtkWidget* ActionAdware;
extern GtkWidget* SuspiciousFiles;
extern GtkWidget* BrowserComboBoxEntry;
extern GtkWidget* MailComboBoxEntry;

int on_FastCheckMode_toggled(GtkToggleButton* button, gpointer data);
int on_FullCheckMode_toggled(GtkToggleButton* button, gpointer data);
int on_AdvancedCheckMode_toggled(GtkToggleButton* button, gpointer data);

int on_InfectedFiles_changed(GtkComboBox* box, gpointer data);
int on_IncurableFiles_changed(GtkComboBox* box, gpointer data);
int on_ActionRiskware_changed(GtkComboBox* box, gpointer data);
int on_ActionJokes_changed(GtkComboBox* box, gpointer data);
int on_ActionInfectedMail_changed(GtkComboBox* box, gpointer data);
int on_ActionInfectedContainer_changed(GtkComboBox* box, gpointer data);
int on_ActionInfectedArchive_changed(GtkComboBox* box, gpointer data);
int on_ActionHacktools_changed(GtkComboBox* box, gpointer data);
int on_ActionDialers_changed(GtkComboBox* box, gpointer data);
int on_ActionAdware_changed(GtkComboBox* box, gpointer data);
int on_SuspiciousFiles_changed(GtkComboBox* box, gpointer data);

int on_BugReportButton_clicked(GtkWidget* widget, gpointer data);
int on_RequestToSupportButton_clicked(GtkWidget* widget, gpointer data);
int on_ForumButton_clicked(GtkWidget* widget, gpointer data);
int on_VantorComButton_clicked(GtkWidget* widget, gpointer data);
int on_SendFileForCheckButton_clicked(GtkWidget* widget, gpointer data);
}

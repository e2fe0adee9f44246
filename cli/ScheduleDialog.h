// The Schedule dialog: scans without the window, off or daily or weekly at
// a time of day, over the targets saved in the window or folders of the
// schedule's own, telling detections on the desktop or not. Apply installs
// the schedule (a systemd user timer, or a line of the crontab) on a
// thread of its own, since the helpers it runs may take their time, and
// keeps the choice in the program's settings once it is installed. The
// dialog shows when the schedule runs next and how its last run went.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "cli/ScheduleInstall.h"
#include "cli/ScheduleSettings.h"

// Opens the dialog, or brings it to the front; returns it (null when its
// interface file cannot be loaded).
GtkWidget* OpenScheduleDialog();

// The dialog and its parts while it is open; null otherwise.
extern GtkWidget* ScheduleDialog;
extern GtkWidget* ScheduleOff;
extern GtkWidget* ScheduleDaily;
extern GtkWidget* ScheduleWeekly;
extern GtkWidget* ScheduleWeekday;
extern GtkWidget* ScheduleHour;
extern GtkWidget* ScheduleMinute;
extern GtkWidget* ScheduleSavedTargets;
extern GtkWidget* ScheduleChosenFolders;
extern GtkWidget* ScheduleFolderList;
extern GtkWidget* ScheduleAddFolder;
extern GtkWidget* ScheduleRemoveFolder;
extern GtkWidget* ScheduleNotify;
extern GtkWidget* ScheduleNextRun;
extern GtkWidget* ScheduleLastRun;
extern GtkWidget* ScheduleMessage;
extern GtkWidget* ScheduleApplyButton;

// The scan command that scheduled runs start (vantor-scan of the
// installation) and where the schedule goes; tests point them elsewhere.
const std::string& ScheduleCommand();
void SetScheduleCommand(const std::string& program);
const schedule::Installer& ScheduleInstaller();
void SetScheduleInstaller(const schedule::Installer& installer);

// The choice the dialog's widgets show.
schedule::ScheduleChoice ScheduleChoiceShown();
// Whether an Apply is still at work.
bool ScheduleApplying();

extern "C" {
// Settings > Schedule…
int on_ScheduleItem_activate(GtkWidget* widget, gpointer data);
int on_ScheduleChoice_toggled(GtkWidget* widget, gpointer data);
int on_ScheduleAddFolder_clicked(GtkWidget* widget, gpointer data);
int on_ScheduleRemoveFolder_clicked(GtkWidget* widget, gpointer data);
int on_ScheduleApplyButton_clicked(GtkWidget* widget, gpointer data);
int on_ScheduleCloseButton_clicked(GtkWidget* widget, gpointer data);
int on_ScheduleDialog_destroy(GtkWidget* widget, gpointer data);
}

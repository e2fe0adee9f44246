// The updater window: the update button runs the installation's updater
// (TheInstallation().updater, without arguments) in the background with a small window of its own;
// the window's Stop button ends the run early. When the updater has ended the window tells what
// came of the run: a success or a stop for a moment before it closes, a failure until the user
// closes it.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>
#include <pthread.h>

#include <string>

namespace updater {

// How long a stopped updater gets between SIGTERM and SIGKILL.
inline constexpr unsigned kStopGraceMs = 2000;

// Whether an updater process of some run has not been reaped yet.
bool AnyRunActive();

}  // namespace updater

extern "C" {
// The window of the latest run while it is open, else null.
extern GtkWidget* wd;
// The thread of the latest run; 0 before the first run, (pthread_t)-1
// when it could not be started.
extern pthread_t tid;

int on_UpdateButton_clicked(GtkWidget* widget, gpointer data);
int on_StopUpdaterButton_clicked(GtkWidget* button, gpointer data);
int on_UpdaterCloseButton_clicked(GtkWidget* button, gpointer data);
int on_UpdaterWndow_show(GtkWidget* widget, gpointer data);
}

// Waits for the updater of the run `argument` (the run itself), reads what
// it added to its log and hands the run's end to the main loop.
void* run_updater_thread(void* argument);

// Part of the main window's set-up: what the main window's tree holds
// under the updater window's name, kept in a global of its own that no
// operation reads; the updater window of every run is loaded afresh by
// on_UpdateButton_clicked.
void InitToolBar(const GladeXML* xml);
extern GtkWidget* UpdaterWndow;

// The updater window: the update button runs the external updater in the
// background with a small window of its own that closes when the updater
// ends; the window's Stop button ends the run early.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>
#include <pthread.h>

#include <string>

namespace updater {

// The updater program, run without arguments. Initialised from the
// installation (paths::UpdaterProgram); the program never changes it.
// Tests point it at the stand-in.
extern std::string UpdaterProgram;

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
int on_UpdaterWndow_show(GtkWidget* widget, gpointer data);
}

// Waits for the updater of the run `argument` (the run itself) and hands
// the closing of its window to the main loop.
void* run_updater_thread(void* argument);

// Part of the main window's set-up; the updater window of every run is
// loaded afresh by on_UpdateButton_clicked.
void InitToolBar(const GladeXML* xml);

// The History window: the runs of the history, newest first, with when
// they ran, what, for how long, their counts and how they ended; the
// findings of the run selected as a tree like the results (read only);
// and what can be done with that run: load its findings into the results,
// export it, delete its record. One window at a time, brought to the front
// when opened again.
#pragma once

#include <gtk/gtk.h>

#include <string>

// Hooks the history into the program: every scan run is recorded, and an
// open History window shows it (WireParts).
void WireHistory();

// Opens the History window, or brings it to the front; returns it (null
// when its interface file cannot be loaded).
GtkWidget* OpenHistoryWindow();

// The window and its parts while it is open; null otherwise.
extern GtkWidget* HistoryWindow;
extern GtkWidget* HistoryRunList;
extern GtkWidget* HistoryFindings;
extern GtkWidget* HistoryMessage;
extern GtkWidget* HistoryKeepRuns;
extern GtkWidget* HistoryLoadButton;
extern GtkWidget* HistoryExportButton;
extern GtkWidget* HistoryDeleteButton;

// The columns of the run list's model.
enum HistoryRunColumn {
  HistoryRunId = 0,  // the run's file name in the history (not shown)
  HistoryRunStarted,
  HistoryRunKind,
  HistoryRunOrigin,
  HistoryRunTargets,
  HistoryRunDuration,
  HistoryRunChecked,
  HistoryRunDetections,
  HistoryRunNotChecked,
  HistoryRunEnded,
  HistoryRunColumns
};
// The columns of the findings' model.
enum HistoryFindingColumn { HistoryFindingName = 0, HistoryFindingStatus, HistoryFindingColumns };

// Fills the run list anew from the history, keeping the run selected
// selected while it is there.
void FillHistoryRuns();
// The id of the run selected; "" when none is.
std::string SelectedHistoryRun();
// Selects the run `id`; false when the list does not hold it.
bool SelectHistoryRun(const std::string& id);
// Shows `text` below the lists.
void ShowHistoryMessage(const std::string& text);

extern "C" {
// File > History…
int on_HistoryItem_activate(GtkWidget* widget, gpointer data);
int on_HistoryLoadButton_clicked(GtkWidget* widget, gpointer data);
int on_HistoryExportButton_clicked(GtkWidget* widget, gpointer data);
int on_HistoryDeleteButton_clicked(GtkWidget* widget, gpointer data);
int on_HistoryCloseButton_clicked(GtkWidget* widget, gpointer data);
int on_HistoryKeepRuns_value_changed(GtkSpinButton* spin, gpointer data);
int on_HistoryWindow_destroy(GtkWidget* widget, gpointer data);
}

#include "app/RunView.h"

#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

#include "app/MainWindow.h"
#include "app/StartControls.h"
#include "results/ResultActions.h"
#include "targets/FileList.h"
#include "widgets/DisplayText.h"

namespace {

void SetTargetsSensitive(bool sensitive) {
  if (GtkTreeView* view = GetFileView()) gtk_widget_set_sensitive(GTK_WIDGET(view), sensitive);
  if (ScanSubDirs) gtk_widget_set_sensitive(ScanSubDirs, sensitive);
}

}  // namespace

void MainWindowRunView::ShowRunning() {
  if (StartButton1) gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), TRUE);
  if (ProgressBar) gtk_widget_show(ProgressBar);
  StartButtonSetLook(_("Stop"), "gtk-media-stop");
  SetTargetsSensitive(false);
  CureButtonSensentive(false);
}

void MainWindowRunView::ShowStopped() {
  StartButtonSetLook(_("Start"), "gtk-media-play");
  if (ScanSubDirs) gtk_widget_set_sensitive(ScanSubDirs, TRUE);
  CureButtonSensentive(true);
  if (GtkTreeView* view = GetFileView()) gtk_widget_set_sensitive(GTK_WIDGET(view), TRUE);
}

void MainWindowRunView::SetStartActive(bool active) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), active);
  if (StartButton1) gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), active);
}

void MainWindowRunView::SetStartSensitive(bool sensitive) {
  gtk_widget_set_sensitive(StartButton, sensitive);
  if (StartButton1) gtk_widget_set_sensitive(StartButton1, sensitive);
}

void MainWindowRunView::HideProgress() {
  if (ProgressBar) gtk_widget_hide(ProgressBar);
}

void MainWindowRunView::ShowFraction(double fraction) {
  if (ProgressBar) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(ProgressBar), fraction);
}

void MainWindowRunView::PulseProgress() {
  if (ProgressBar) gtk_progress_bar_pulse(GTK_PROGRESS_BAR(ProgressBar));
}

void MainWindowRunView::ShowStatus(const std::string& text) {
  if (!sb_label) return;
  GtkStatusbar* bar = GTK_STATUSBAR(sb_label);
  gtk_statusbar_remove_all(bar, 0);
  gtk_statusbar_push(bar, 0, DisplayText(text).c_str());
}

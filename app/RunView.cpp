/*
 * Shows a scan run in the main window: the start buttons, the target controls, the progress bar,
 * the title and the status bar. Two things are borrowed for the run and given back after it:
 * ShowProgressText notes the bar's own width and ShowTitlePercent the window's own title, before
 * first changing them. HideProgress restores both, so it has to follow the last progress text and
 * percentage of a run.
 */
#include "app/RunView.h"

#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

#include "app/MainWindow.h"
#include "app/StartControls.h"
#include "config/OwnedText.h"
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
  // GTK emits "toggled" only when the state really changes, so setting a button to the state it
  // already has runs no handler.
  if (StartButton1) gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), active);
}

void MainWindowRunView::SetStartSensitive(bool sensitive) {
  gtk_widget_set_sensitive(StartButton, sensitive);
  if (StartButton1) gtk_widget_set_sensitive(StartButton1, sensitive);
}

void MainWindowRunView::HideProgress() {
  if (ProgressBar) {
    gtk_widget_hide(ProgressBar);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(ProgressBar), nullptr);
    // Only a bar that showed text has a noted width to restore. Forgetting it afterwards makes the
    // next run note it afresh.
    if (ownBarWidth_ != kNotNoted) gtk_widget_set_size_request(ProgressBar, ownBarWidth_, -1);
    ownBarWidth_ = kNotNoted;
  }
  // An empty percentage puts the window's own title back, even when there is no progress bar.
  ShowTitlePercent(std::string());
}

void MainWindowRunView::ShowFraction(double fraction) {
  if (ProgressBar) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(ProgressBar), fraction);
}

void MainWindowRunView::PulseProgress() {
  if (ProgressBar) gtk_progress_bar_pulse(GTK_PROGRESS_BAR(ProgressBar));
}

void MainWindowRunView::ShowProgressText(const std::string& text) {
  if (!ProgressBar) return;
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(ProgressBar), text.c_str());
  // The interface file gives the bar a fixed width, too narrow for the
  // time left: the bar widens to its text, and does not narrow again while
  // the run lasts, so that the status bar beside it does not jump about.
  PangoLayout* layout = gtk_widget_create_pango_layout(ProgressBar, text.c_str());
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  g_object_unref(layout);
  const int wanted = width + 2 * gtk_widget_get_style(ProgressBar)->xthickness + kBarTextMargin;
  int requested = -1;
  gtk_widget_get_size_request(ProgressBar, &requested, nullptr);
  // Noted once a run, before the first widening; a later call would read the widened request and
  // lose the original.
  if (ownBarWidth_ == kNotNoted) ownBarWidth_ = requested;
  // With a request of 100, a wanted width of 154 widens the bar to 154; a later text wanting 130
  // leaves it there.
  if (wanted > requested) gtk_widget_set_size_request(ProgressBar, wanted, -1);
}

void MainWindowRunView::ShowTitlePercent(const std::string& percent) {
  if (!VantorScannerMainWindow) {
    // With the window gone there is no title left to restore.
    titleChanged_ = false;
    return;
  }
  GtkWindow* window = GTK_WINDOW(VantorScannerMainWindow);
  if (percent.empty()) {
    if (titleChanged_) gtk_window_set_title(window, ownTitle_.c_str());
    titleChanged_ = false;
    return;
  }
  if (!titleChanged_) {
    const char* own = gtk_window_get_title(window);
    // Copied, because setting a new title frees the string GTK returned. Taken only at the first
    // percentage: at "43%" the title already reads "42% – …", and noting that would pile up
    // prefixes.
    ownTitle_ = own ? own : "";
    titleChanged_ = true;
  }
  // TRANSLATORS: the main window's title while it scans: the percentage
  // done ("42%"), then the window's own title.
  OwnedText title(g_strdup_printf(_("%1$s – %2$s"), percent.c_str(), ownTitle_.c_str()));
  gtk_window_set_title(window, title.get());
}

void MainWindowRunView::ShowStatus(const std::string& text) {
  if (!sb_label) return;
  GtkStatusbar* bar = GTK_STATUSBAR(sb_label);
  // Clearing first keeps one message in the bar; pushes alone would stack up every earlier text.
  gtk_statusbar_remove_all(bar, 0);
  gtk_statusbar_push(bar, 0, DisplayText(text).c_str());
}

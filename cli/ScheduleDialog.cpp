/*
 * Runs the window in which a schedule is chosen and installed. Opening it loads the widgets from
 * the Glade file and fills them from the saved settings; Apply reads them back into a choice,
 * checks it and hands a job to a worker thread. The worker returns its result through an idle
 * callback on the main loop, which stores the choice and refreshes the window. The widget pointers
 * live as long as the window does, while the flag for a running job outlives it, so closing and
 * reopening during an installation is allowed.
 */
#include "cli/ScheduleDialog.h"

#include <glade/glade.h>
#include <glib/gi18n-lib.h>

#include <memory>
#include <thread>

#include "cli/Schedule.h"
#include "config/Installation.h"
#include "config/OwnedText.h"
#include "config/ProgramSettings.h"
#include "history/RunRecorder.h"
#include "history/RunTexts.h"

// OpenScheduleDialog sets this pointer and ScheduleDialogInit the others; the destroy handler
// clears them together, so that a callback that comes late can see from a null that the window is
// gone.
GtkWidget* ScheduleDialog = nullptr;
GtkWidget* ScheduleOff = nullptr;
GtkWidget* ScheduleDaily = nullptr;
GtkWidget* ScheduleWeekly = nullptr;
GtkWidget* ScheduleWeekday = nullptr;
GtkWidget* ScheduleHour = nullptr;
GtkWidget* ScheduleMinute = nullptr;
GtkWidget* ScheduleSavedTargets = nullptr;
GtkWidget* ScheduleChosenFolders = nullptr;
GtkWidget* ScheduleFolderList = nullptr;
GtkWidget* ScheduleAddFolder = nullptr;
GtkWidget* ScheduleRemoveFolder = nullptr;
GtkWidget* ScheduleNotify = nullptr;
GtkWidget* ScheduleNextRun = nullptr;
GtkWidget* ScheduleLastRun = nullptr;
GtkWidget* ScheduleMessage = nullptr;
GtkWidget* ScheduleApplyButton = nullptr;

namespace {

// The first column holds the name converted for display, the second the file name's own bytes.
// Only the second is read back, since the conversion may alter a name that is not valid UTF-8.
enum { kFolderShown = 0, kFolderBytes, kFolderColumns };

struct Place {
  std::string program = VT_SCAN_COMMAND;
  schedule::Installer installer;
};

// Built at the first call, so the defaults are there whichever source file's static objects are
// set up first.
Place& ThePlace() {
  static Place place;
  return place;
}

// The reference to the loaded interface that OpenScheduleDialog keeps; the destroy handler
// releases it.
GladeXML* DialogXml = nullptr;
// Set by the Apply handler and cleared by ApplyDone, both on the main loop; the worker thread does
// not touch it, so it needs no lock.
bool Applying = false;

// One Apply on its way: what it installs, and what came of it.
struct ApplyJob {
  // The job holds copies, so the worker needs neither the widgets nor ThePlace, either of which
  // may change while it runs.
  schedule::ScheduleChoice choice;
  std::string program;
  schedule::Installer installer;
  // Written by the worker before it queues ApplyDone and read there afterwards, so the two threads
  // do not use it at once.
  schedule::ApplyResult result;
};

// For text that GLib or GTK hands over to the caller; null becomes an empty string.
std::string Owned(gchar* text) {
  const OwnedText owned(text);
  return owned ? owned.get() : std::string();
}

bool Active(GtkWidget* toggle) {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle)) != FALSE;
}

// The view holds the lasting reference to the store, so the store is asked for here each time
// instead of being kept in a pointer of its own.
GtkListStore* FolderStore() {
  return GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(ScheduleFolderList)));
}

// The store copies both strings, so the temporary display name need only last for the call; -1
// ends the list of columns.
void AppendFolder(const std::string& folder) {
  GtkTreeIter iter;
  gtk_list_store_append(FolderStore(), &iter);
  gtk_list_store_set(FolderStore(), &iter, kFolderShown,
                     Owned(g_filename_display_name(folder.c_str())).c_str(), kFolderBytes,
                     folder.c_str(), -1);
}

void ShowMessage(const std::string& text) {
  if (ScheduleMessage) gtk_label_set_text(GTK_LABEL(ScheduleMessage), text.c_str());
}

// Values first, then what can be used: the weekday only weekly, the time
// and the rest only with a schedule, the folders only when chosen.
void SetSensitivity() {
  const bool on = !Active(ScheduleOff);
  gtk_widget_set_sensitive(ScheduleWeekday, Active(ScheduleWeekly));
  gtk_widget_set_sensitive(ScheduleHour, on);
  gtk_widget_set_sensitive(ScheduleMinute, on);
  gtk_widget_set_sensitive(ScheduleSavedTargets, on);
  gtk_widget_set_sensitive(ScheduleChosenFolders, on);
  const bool folders = on && Active(ScheduleChosenFolders);
  gtk_widget_set_sensitive(ScheduleFolderList, folders);
  gtk_widget_set_sensitive(ScheduleAddFolder, folders);
  gtk_widget_set_sensitive(ScheduleRemoveFolder, folders);
  gtk_widget_set_sensitive(ScheduleNotify, on);
  // Apply stays usable with Off chosen, because applying Off is what removes an installed
  // schedule. Only a job under way blocks it.
  gtk_widget_set_sensitive(ScheduleApplyButton, !Applying);
}

// When the schedule in force (the one last installed) runs next, and how
// its last run went.
void ShowRunTimes() {
  // Read from the settings and not from the widgets, so edits that were not applied do not show up
  // as a next run.
  const schedule::ScheduleChoice saved = schedule::LoadSchedule(TheProgramSettings());
  const std::optional<history::Timestamp> next =
      schedule::NextRun(saved.ToSchedule(), history::Timestamp::Now());
  gtk_label_set_text(
      GTK_LABEL(ScheduleNextRun),
      next ? Owned(g_strdup_printf(_("Next run: %s"), history::ShownTime(*next).c_str())).c_str()
           : _("Next run: none, scheduled scans are off."));
  // `last` points into this list, so the list has to live until the texts below are made.
  const std::vector<history::StoredRun> runs = history::UserHistory().List();
  const history::StoredRun* last = schedule::LastScheduledRun(runs);
  if (!last || !last->run) {
    gtk_label_set_text(GTK_LABEL(ScheduleLastRun), _("Last run: none yet."));
    return;
  }
  const history::RunRecord& run = *last->run;
  // The number goes in twice: ngettext picks the singular or plural form with it, and the format
  // then prints it.
  const std::string found = Owned(g_strdup_printf(
      ngettext("%lu detection", "%lu detections", static_cast<unsigned long>(run.detections)),
      static_cast<unsigned long>(run.detections)));
  // TRANSLATORS: "Last run: 2024-05-03 03:00:02 +02:00, finished, 2 detections."
  gtk_label_set_text(
      GTK_LABEL(ScheduleLastRun),
      Owned(g_strdup_printf(_("Last run: %1$s, %2$s, %3$s."), history::ShownTime(run.start).c_str(),
                            history::EndingText(run.ending), found.c_str()))
          .c_str());
}

// Needs the pointers looked up and the folder store in place, since setting a radio button can
// call on_ScheduleChoice_toggled, and so SetSensitivity, before this function is done.
void Fill(const schedule::ScheduleChoice& choice) {
  GtkWidget* frequency = choice.frequency == schedule::Frequency::Daily    ? ScheduleDaily
                         : choice.frequency == schedule::Frequency::Weekly ? ScheduleWeekly
                                                                           : ScheduleOff;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(frequency), TRUE);
  // Weekdays count from 1 and combo box rows from 0: Wednesday, 3, is row 2. ScheduleChoiceShown
  // adds the 1 again.
  gtk_combo_box_set_active(GTK_COMBO_BOX(ScheduleWeekday), choice.weekday - 1);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(ScheduleHour), choice.hour);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(ScheduleMinute), choice.minute);
  gtk_toggle_button_set_active(
      GTK_TOGGLE_BUTTON(choice.savedTargets ? ScheduleSavedTargets : ScheduleChosenFolders), TRUE);
  // Emptied first, or filling the list again would show the folders twice.
  gtk_list_store_clear(FolderStore());
  for (const std::string& folder : choice.folders) AppendFolder(folder);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(ScheduleNotify), choice.notify);
  // Called here as well because a button that already had its value sends no toggled signal.
  SetSensitivity();
  ShowRunTimes();
}

void InitFolderList() {
  GtkListStore* store = gtk_list_store_new(kFolderColumns, G_TYPE_STRING, G_TYPE_STRING);
  GtkTreeView* view = GTK_TREE_VIEW(ScheduleFolderList);
  gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
  // The view took a reference of its own; giving up this one lets the store go away with the view.
  g_object_unref(store);
  GtkCellRenderer* text = gtk_cell_renderer_text_new();
  gtk_tree_view_append_column(view, gtk_tree_view_column_new_with_attributes(
                                        _("Folder"), text, "text", kFolderShown, nullptr));
}

// "04:05" reads as a time; "4:5" does not.
gboolean ShowTwoDigits(GtkSpinButton* spin, gpointer) {
  char text[8];
  g_snprintf(text, sizeof text, "%02d", gtk_spin_button_get_value_as_int(spin));
  // The entry is written only when its text differs, which spares needless change signals.
  if (g_strcmp0(gtk_entry_get_text(GTK_ENTRY(spin)), text) != 0)
    gtk_entry_set_text(GTK_ENTRY(spin), text);
  // TRUE tells GTK that the text has been set; otherwise it would write its own form of the number
  // over it.
  return TRUE;
}

// The order counts: pointers first, then the signal handlers and the folder store, and last Fill,
// which uses them all. ScheduleApplyButton is looked up last because on_ScheduleChoice_toggled
// takes it as the sign that the others are set.
void ScheduleDialogInit(GladeXML* xml) {
  auto get = [xml](const char* name) { return glade_xml_get_widget(xml, name); };
  ScheduleOff = get("ScheduleOff");
  ScheduleDaily = get("ScheduleDaily");
  ScheduleWeekly = get("ScheduleWeekly");
  ScheduleWeekday = get("ScheduleWeekday");
  ScheduleHour = get("ScheduleHour");
  ScheduleMinute = get("ScheduleMinute");
  ScheduleSavedTargets = get("ScheduleSavedTargets");
  ScheduleChosenFolders = get("ScheduleChosenFolders");
  ScheduleFolderList = get("ScheduleFolderList");
  ScheduleAddFolder = get("ScheduleAddFolder");
  ScheduleRemoveFolder = get("ScheduleRemoveFolder");
  ScheduleNotify = get("ScheduleNotify");
  ScheduleNextRun = get("ScheduleNextRun");
  ScheduleLastRun = get("ScheduleLastRun");
  ScheduleMessage = get("ScheduleMessage");
  ScheduleApplyButton = get("ScheduleApplyButton");
  for (GtkWidget* spin : {ScheduleHour, ScheduleMinute})
    g_signal_connect(spin, "output", G_CALLBACK(ShowTwoDigits), nullptr);
  InitFolderList();
  Fill(schedule::LoadSchedule(TheProgramSettings()));
  // The window may have been closed and opened again while a job runs; the new one then has to say
  // so too.
  if (Applying) ShowMessage(_("The schedule is being installed…"));
}

std::string AppliedText(schedule::Backend backend) {
  switch (backend) {
    case schedule::Backend::Systemd:
      return _("The schedule is installed as a systemd user timer.");
    case schedule::Backend::Cron:
      return _("The schedule is installed in your crontab.");
    case schedule::Backend::None:
      break;
  }
  return _("Scheduled scans are off.");
}

// Back on the main loop with the outcome: the choice is kept once it is
// installed, whether the dialog is still open or not.
gboolean ApplyDone(gpointer data) {
  // Takes back the job that the Apply handler released, so it is freed however this function ends.
  std::unique_ptr<ApplyJob> job(static_cast<ApplyJob*>(data));
  // Cleared before SetSensitivity below, which would otherwise leave the Apply button disabled.
  Applying = false;
  std::string message;
  if (job->result.ok) {
    ProgramSettings& settings = TheProgramSettings();
    schedule::StoreSchedule(settings, job->choice);
    std::string problem;
    // When saving fails, the schedule stays installed and the reason is shown in place of the
    // success text.
    message = settings.Save(&problem) ? AppliedText(job->result.backend) : problem;
  } else {
    message = job->result.error;
  }
  if (ScheduleDialog) {
    ShowMessage(message);
    SetSensitivity();
    // Has to follow StoreSchedule, since it reads the next run from the settings.
    ShowRunTimes();
  }
  // Runs once only: a second call would get a job that is already freed.
  return G_SOURCE_REMOVE;
}

}  // namespace

const std::string& ScheduleCommand() {
  return ThePlace().program;
}

// Takes effect with the next Apply; a job under way keeps the command it copied.
void SetScheduleCommand(const std::string& program) {
  ThePlace().program = program;
}

const schedule::Installer& ScheduleInstaller() {
  return ThePlace().installer;
}

void SetScheduleInstaller(const schedule::Installer& installer) {
  ThePlace().installer = installer;
}

bool ScheduleApplying() {
  return Applying;
}

// With the window closed this is a default choice, not the saved one.
schedule::ScheduleChoice ScheduleChoiceShown() {
  schedule::ScheduleChoice choice;
  if (!ScheduleDialog) return choice;
  choice.frequency = Active(ScheduleDaily)    ? schedule::Frequency::Daily
                     : Active(ScheduleWeekly) ? schedule::Frequency::Weekly
                                              : schedule::Frequency::Off;
  const int weekday = gtk_combo_box_get_active(GTK_COMBO_BOX(ScheduleWeekday));
  // GTK gives -1 when no row is selected, which is taken as Monday.
  choice.weekday = weekday < 0 ? 1 : weekday + 1;
  choice.hour = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(ScheduleHour));
  choice.minute = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(ScheduleMinute));
  choice.savedTargets = Active(ScheduleSavedTargets);
  GtkTreeModel* model = GTK_TREE_MODEL(FolderStore());
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_get_iter_first(model, &iter); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gchar* bytes = nullptr;
    // The model hands out a copy of the string, which Owned frees.
    gtk_tree_model_get(model, &iter, kFolderBytes, &bytes, -1);
    choice.folders.push_back(Owned(bytes));
  }
  choice.notify = Active(ScheduleNotify);
  return choice;
}

GtkWidget* OpenScheduleDialog() {
  if (ScheduleDialog) {
    gtk_window_present(GTK_WINDOW(ScheduleDialog));
    return ScheduleDialog;
  }
  const std::string file = TheInstallation().GladeFile("Schedule.glade");
  // The dialog alone: the folder chooser of the same file is loaded when
  // it is needed.
  GladeXML* xml = glade_xml_new(file.c_str(), "ScheduleDialog", nullptr);
  if (!xml) return nullptr;
  // Finds the handlers by the names given in the interface file, which is why those below have C
  // linkage: C++ would mangle their names.
  glade_xml_signal_autoconnect(xml);
  ScheduleDialog = glade_xml_get_widget(xml, "ScheduleDialog");
  if (!ScheduleDialog) {
    g_object_unref(xml);
    return nullptr;
  }
  DialogXml = xml;
  ScheduleDialogInit(xml);
  gtk_widget_show(ScheduleDialog);
  return ScheduleDialog;
}

extern "C" {

int on_ScheduleItem_activate(GtkWidget*, gpointer) {
  OpenScheduleDialog();
  return 0;
}

int on_ScheduleChoice_toggled(GtkWidget*, gpointer) {
  // The radio buttons toggle while the dialog is being looked up.
  if (ScheduleApplyButton) SetSensitivity();
  return 0;
}

// The chooser runs a main loop of its own, so other callbacks, ApplyDone among them, can run
// before it returns. ScheduleDialog is therefore tested again before the folder is added.
int on_ScheduleAddFolder_clicked(GtkWidget*, gpointer) {
  const std::string file = TheInstallation().GladeFile("Schedule.glade");
  GladeXML* xml = glade_xml_new(file.c_str(), "ScheduleFolderChooser", nullptr);
  if (!xml) return 0;
  GtkWidget* chooser = glade_xml_get_widget(xml, "ScheduleFolderChooser");
  if (chooser) {
    gtk_window_set_transient_for(GTK_WINDOW(chooser), GTK_WINDOW(ScheduleDialog));
    const char* home = g_getenv("HOME");
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser),
                                        home && *home ? home : g_get_home_dir());
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_OK) {
      // Null, when the selection has no local path, becomes an empty string and adds nothing.
      const std::string folder = Owned(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)));
      if (!folder.empty() && ScheduleDialog) AppendFolder(folder);
    }
    // A top-level window is not destroyed by releasing the GladeXML object, so it is done by hand.
    gtk_widget_destroy(chooser);
  }
  g_object_unref(xml);
  return 0;
}

int on_ScheduleRemoveFolder_clicked(GtkWidget*, gpointer) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(ScheduleFolderList));
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (gtk_tree_selection_get_selected(selection, &model, &iter))
    gtk_list_store_remove(FolderStore(), &iter);
  return 0;
}

int on_ScheduleApplyButton_clicked(GtkWidget*, gpointer) {
  if (Applying) return 0;
  auto job = std::make_unique<ApplyJob>();
  job->choice = ScheduleChoiceShown();
  std::string problem = schedule::Problem(job->choice.ToSchedule());
  // Problem lets an empty target list pass, because in a Schedule that means the saved targets.
  // Without this check, choosing own folders but listing none would scan the saved targets
  // instead.
  if (problem.empty() && job->choice.frequency != schedule::Frequency::Off &&
      !job->choice.savedTargets && job->choice.folders.empty())
    problem = _("Add a folder to scan, or choose the targets saved in the main window.");
  if (!problem.empty()) {
    ShowMessage(problem);
    return 0;
  }
  // Copied here on the main loop, before the thread starts.
  job->program = ScheduleCommand();
  job->installer = ScheduleInstaller();
  Applying = true;
  SetSensitivity();
  ShowMessage(_("The schedule is being installed…"));
  // systemctl and crontab may each take up to their deadline: the window
  // keeps answering meanwhile.
  std::thread([raw = job.release()] {
    // The worker works on the job alone and calls no GTK function, as GTK belongs to the main
    // thread.
    raw->result = schedule::Apply(raw->choice.ToSchedule(), raw->program, raw->installer);
    // g_idle_add may be called from any thread. From here on ApplyDone owns the job, which may
    // already be freed when this call returns.
    g_idle_add(ApplyDone, raw);
  }).detach();
  return 0;
}

// Closing does not stop a running Apply; ApplyDone still stores its choice.
int on_ScheduleCloseButton_clicked(GtkWidget*, gpointer) {
  if (ScheduleDialog) gtk_widget_destroy(ScheduleDialog);
  return 0;
}

// Clears every widget pointer at once, so no function goes on with a widget that is gone. The test
// of DialogXml lets a repeated destroy signal pass without a second release.
int on_ScheduleDialog_destroy(GtkWidget*, gpointer) {
  ScheduleDialog = nullptr;
  ScheduleOff = ScheduleDaily = ScheduleWeekly = ScheduleWeekday = nullptr;
  ScheduleHour = ScheduleMinute = ScheduleSavedTargets = ScheduleChosenFolders = nullptr;
  ScheduleFolderList = ScheduleAddFolder = ScheduleRemoveFolder = ScheduleNotify = nullptr;
  ScheduleNextRun = ScheduleLastRun = ScheduleMessage = ScheduleApplyButton = nullptr;
  if (DialogXml) g_object_unref(DialogXml);
  DialogXml = nullptr;
  return 0;
}

}  // extern "C"

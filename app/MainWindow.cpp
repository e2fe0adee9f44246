#include "app/MainWindow.h"

#include <glib/gi18n-lib.h>

#include <cstdio>
#include <string>

#include "app/DesktopSession.h"
#include "app/RunView.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "dialogs/Message.h"
#include "history/HistoryWindow.h"
#include "options/OptionsDialog.h"
#include "quarantine/StartUp.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "scan/ScanControl.h"
#include "scan/ScanRun.h"
#include "targets/FileList.h"
#include "updater/UpdaterWindow.h"
#include "widgets/Shell.h"
#include "workspace/VtFileStruct.h"

GtkWidget* VantorScannerMainWindow = nullptr;
GtkWidget* sb_label = nullptr;

void WireParts() {
  static MainWindowRunView view;
  TheScanRun().SetView(&view);
  SetResultRowsRemovedHook([](GtkTreeIter* top) { TheScanRun().ResultRowsRemoved(top); });
  WireHistory();
  // Once only, however often the parts are wired.
  TheScanRun().RemoveListener(&TheDesktopSession());
  TheScanRun().AddListener(&TheDesktopSession());
  SetTargetsMessageHook([](const std::string& text) { TheScanRun().ShowStatus(text); });
}

void Init(const VtGladeInit& init) {
  WireParts();
  // What cannot be read as settings is not written over: it is kept for the
  // user, and a new file is made.
  std::string keptAside;
  if (ConfHolder::KeepUnreadableAside(getMainConf().GetMyVantorIniFile(), &keptAside))
    std::fprintf(stderr, "VantorGUI_Unix: %s\n", keptAside.c_str());
  // Without a settings file of the user's, this makes one from the system
  // scanner configuration.
  getMainConf().SetAllVariablesFromIniFile(nullptr);
  VantorScannerMainWindowInit(init.xml);
  initFileListTable(init.xml);
  VtFileStruct::MakeMyDirStruct();
  // The quarantine lives in the per-user tree, so only now can it be
  // opened; a move cut short by a crash is put in order before anything
  // else can touch the files.
  quarantine::StartUpQuarantine(VantorScannerMainWindow, sb_label);
}

void VantorScannerMainWindowInit(const GladeXML* xml) {
  GladeXML* tree = const_cast<GladeXML*>(xml);
  GetTextInit();
  InitStartButtonIcon(tree);
  InitResultView(xml);
  SelectAllButtonInit(xml);
  ClearListButtonInit(xml);
  ActionBoxInit(xml);
  InitMenu(xml);
  InitToolBar(xml);
  // "Statusbar1" only holds the status bar and the progress bar.
  glade_xml_get_widget(tree, "Statusbar1");
  sb_label = glade_xml_get_widget(tree, "sb_label");
  VantorScannerMainWindow = glade_xml_get_widget(tree, "VantorScannerMainWindow");
}

namespace {

// How long closing waits for a stopped scanner's end, beyond the stop's
// own wait and kill: a killed process is reaped in a moment.
constexpr gint64 kCloseWaitMicros = 5 * G_USEC_PER_SEC;

// Closing while a scan runs: the user says whether to stop it. On yes the
// scan is stopped as Stop does and its end awaited, so that its temporary
// files (the whole configuration, proxy password included) are removed
// and its end is told like any other's.
bool MayCloseDuringScan() {
  if (ScannerPid == 0) return true;
  if (!Confirm(VantorScannerMainWindow, GTK_MESSAGE_QUESTION, _("Quit"),
               _("A scan is running. Stop it and quit?"),
               _("The scanner is stopped first; what it found so far stays in the history."),
               _("_Stop and Quit"), false, _("_Keep Scanning")))
    return false;
  if (ScannerPid == 0) return true;  // it ended while the question was up
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  const gint64 deadline = g_get_monotonic_time() + kCloseWaitMicros;
  while (ScannerPid != 0 && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

}  // namespace

int on_VantorScannerMainWindow_toggled(GtkWidget*, gpointer) {
  if (!MayCloseDuringScan()) return TRUE;  // the window stays
  if (getMainConf().GetValueB("GUI_AutoSaveSettingsAtExit")) SaveSettingsAtExit();
  return 0;
}

// A window destroyed while no main loop runs has no loop to end.
int on_VantorScannerMainWindow_destroy(GtkWidget*, gpointer) {
  VantorScannerMainWindow = nullptr;
  if (gtk_main_level() > 0) gtk_main_quit();
  return 0;
}

int on_QuitItem_activate(GtkWidget*, gpointer) {
  if (on_VantorScannerMainWindow_toggled(nullptr, nullptr) != 0) return 0;
  if (VantorScannerMainWindow) gtk_widget_destroy(VantorScannerMainWindow);
  return 0;
}

#include "app/MainWindow.h"

#include "app/RunView.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "options/OptionsDialog.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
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
}

void Init(const VtGladeInit& init) {
  WireParts();
  // Without a settings file of the user's, this makes one from the system
  // scanner configuration.
  getMainConf().SetAllVariablesFromIniFile(nullptr);
  VantorScannerMainWindowInit(init.xml);
  initFileListTable(init.xml);
  VtFileStruct::MakeMyDirStruct();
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

int on_VantorScannerMainWindow_toggled(GtkWidget*, gpointer) {
  if (getMainConf().GetValueB("GUI_AutoSaveSettingsAtExit"))
    on_SaveSettings_clicked(nullptr, nullptr);
  return 0;
}

// A window destroyed while no main loop runs has no loop to end.
int on_VantorScannerMainWindow_destroy(GtkWidget*, gpointer) {
  VantorScannerMainWindow = nullptr;
  if (gtk_main_level() > 0) gtk_main_quit();
  return 0;
}

int on_QuitItem_activate(GtkWidget*, gpointer) {
  on_VantorScannerMainWindow_toggled(nullptr, nullptr);
  if (VantorScannerMainWindow) gtk_widget_destroy(VantorScannerMainWindow);
  return 0;
}

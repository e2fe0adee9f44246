/*
 * Turns clicks on the start controls into scan runs, with StartButton's active state as the one
 * switch. Cure, the toolbar toggle and the menu item act by setting that state; GTK emits toggled
 * if it changed, and on_StartButton_toggled then starts or stops the run. InitStartButtonIcon must
 * come first, since the handlers use the widget pointers it fills.
 */
#include "app/StartControls.h"

#include "config/ConfHolder.h"
#include "scan/ScanControl.h"
#include "scan/ScanRun.h"

GtkWidget* StartButton = nullptr;
GtkWidget* StartButton1 = nullptr;
GtkWidget* StartButtonLabel = nullptr;
GtkWidget* StartIcon = nullptr;
GtkWidget* ScanSubDirs = nullptr;
GtkWidget* ProgressBar = nullptr;

void InitStartButtonIcon(GladeXML* xml) {
  StartButton = glade_xml_get_widget(xml, "StartButton");
  StartButton1 = glade_xml_get_widget(xml, "StartButton1");
  StartButtonLabel = glade_xml_get_widget(xml, "StartButtonLabel");
  StartIcon = glade_xml_get_widget(xml, "StartIcon");
  ScanSubDirs = glade_xml_get_widget(xml, "ScanSubDirs");
  ProgressBar = glade_xml_get_widget(xml, "ProgressBar");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(ScanSubDirs),
                               getMainConf().GetValueB("ScanSubDirectories"));
}

int on_StartButton_toggled(GtkWidget*, gpointer) {
  if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(StartButton)))
    TheScanRun().Start(Cureing ? PrepareCureList : PrepareScanList);
  else
    TheScanRun().Stop();
  return 0;
}

int on_CureButton_clicked(GtkWidget*, gpointer) {
  // Setting the button active runs on_StartButton_toggled before the call returns, and that
  // handler picks the list by Cureing, so the mark has to come first.
  TheScanRun().MarkCureRun();
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  return 0;
}

int on_ScanSubDirs_toggled(GtkWidget*, gpointer) {
  getMainConf().SetValueB("ScanSubDirectories",
                          gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(ScanSubDirs)));
  return 0;
}

// All scan work hangs on StartButton; the toolbar toggle only forwards its
// state, and the scan start sets it back in step.
int on_StartButton1_toggled(GtkWidget*, gpointer) {
  // Setting a state the button already has emits no signal, which keeps the two toggles from
  // triggering each other endlessly.
  gtk_toggle_button_set_active(
      GTK_TOGGLE_BUTTON(StartButton),
      gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1)));
  return 0;
}

int on_StartItem_activate(GtkWidget*, gpointer) {
  // Inverts the current state, so the one item stops a running scan and otherwise starts one.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton),
                               !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(StartButton)));
  return 0;
}

void StartButtonSetLook(const char* label, const char* stock) {
  gtk_image_set_from_stock(GTK_IMAGE(StartIcon), stock, GTK_ICON_SIZE_BUTTON);
  gtk_label_set_text(GTK_LABEL(StartButtonLabel), label);
  gtk_tool_button_set_stock_id(GTK_TOOL_BUTTON(StartButton1), stock);
  gtk_tool_button_set_label(GTK_TOOL_BUTTON(StartButton1), label);
}

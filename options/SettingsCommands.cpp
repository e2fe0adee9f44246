// Saving and loading settings files: "Save as" and "Load" of the options
// dialog, on its working copy, and the main window's commands, on the
// settings in force. Every file is written with all its sections.
#include "config/ConfHolder.h"
#include "dialogs/Dialogs.h"
#include "options/OptionsDialog.h"

void WritePendingSaveAs() {
  if (!SaveSetting) return;
  ConfHolder& main = getMainConf();
  main.SetMyVantorIniFile(SaveSetting.get());
  main.CreateIniFile(SaveSetting.get(), ConfHolder::PartAll);
  SaveSetting.reset();
}

extern "C" {

int on_SaveSettings1_clicked(GtkWidget*, gpointer) {
  // Only remembered: the next Apply writes the applied settings there.
  SaveSetting.reset(SaveFile(OptionsConf.GetMyVantorIniFile()));
  return 0;
}

int on_LoadSettings1_clicked(GtkWidget*, gpointer) {
  options::GCharPtr name(OpenFile(OptionsConf.GetMyVantorIniFile()));
  if (!name) return 0;
  OptionsConf.SetMyVantorIniFile(name.get());
  OptionsConf.SetAllVariablesFromIniFile(nullptr);
  return 0;
}

int on_SaveSettings_clicked(GtkWidget*, gpointer) {
  ConfHolder& main = getMainConf();
  main.CreateIniFile(main.GetMyVantorIniFile(), ConfHolder::PartAll);
  return 0;
}

int on_SaveSettings2_clicked(GtkWidget*, gpointer) {
  ConfHolder& main = getMainConf();
  options::GCharPtr name(SaveFile(main.GetMyVantorIniFile()));
  if (!name) return 0;
  main.SetMyVantorIniFile(name.get());
  main.CreateIniFile(name.get(), ConfHolder::PartAll);
  return 0;
}

int on_LoadSettings_clicked(GtkWidget*, gpointer) {
  ConfHolder& main = getMainConf();
  options::GCharPtr name(OpenFile(main.GetMyVantorIniFile()));
  if (!name) return 0;
  main.SetMyVantorIniFile(name.get());
  main.SetAllVariablesFromIniFile(nullptr);
  OptionsConf = main;
  return 0;
}

}  // extern "C"

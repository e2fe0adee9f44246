// Saving and loading settings files: "Save as" and "Load" of the options
// dialog, on its working copy, and the main window's commands, on the
// settings in force. Every file is written with all its sections.
#include <glib/gi18n-lib.h>

#include <cerrno>
#include <cstdio>

#include "config/ConfHolder.h"
#include "config/OwnedText.h"
#include "dialogs/Dialogs.h"
#include "options/OptionsDialog.h"

namespace {

// Writes `conf` whole to `name`; false, with the reason, when that fails.
bool Save(ConfHolder& conf, const std::string& name, std::string* reason) {
  errno = 0;
  if (conf.CreateIniFile(name, ConfHolder::PartAll)) return true;
  *reason = g_strerror(errno ? errno : EIO);
  return false;
}

// A save the user asked for: a failure is said at once, in a dialog.
void SaveOrSay(ConfHolder& conf, const std::string& name) {
  std::string reason;
  if (Save(conf, name, &reason)) return;
  OwnedText what(g_strdup_printf(_("The settings could not be saved to %s."), name.c_str()));
  ShowError(what.get(), reason);
}

}  // namespace

void WritePendingSaveAs() {
  if (!SaveSetting) return;
  ConfHolder& main = getMainConf();
  main.SetMyVantorIniFile(SaveSetting.get());
  SaveOrSay(main, SaveSetting.get());
  SaveSetting.reset();
}

bool SaveSettingsAtExit() {
  ConfHolder& main = getMainConf();
  std::string reason;
  if (Save(main, main.GetMyVantorIniFile(), &reason)) return true;
  // No window is left to say it in.
  std::fprintf(stderr, _("VantorGUI_Unix: the settings could not be saved to %s: %s\n"),
               main.GetMyVantorIniFile().c_str(), reason.c_str());
  return false;
}

extern "C" {

int on_SaveSettings1_clicked(GtkWidget*, gpointer) {
  // Only remembered: the next Apply writes the applied settings there.
  SaveSetting.reset(SaveFile(OptionsConf.GetMyVantorIniFile()));
  return 0;
}

int on_LoadSettings1_clicked(GtkWidget*, gpointer) {
  OwnedText name(OpenFile(OptionsConf.GetMyVantorIniFile()));
  if (!name) return 0;
  OptionsConf.SetMyVantorIniFile(name.get());
  OptionsConf.SetAllVariablesFromIniFile(nullptr);
  return 0;
}

int on_SaveSettings_clicked(GtkWidget*, gpointer) {
  ConfHolder& main = getMainConf();
  SaveOrSay(main, main.GetMyVantorIniFile());
  return 0;
}

int on_SaveSettings2_clicked(GtkWidget*, gpointer) {
  ConfHolder& main = getMainConf();
  OwnedText name(SaveFile(main.GetMyVantorIniFile()));
  if (!name) return 0;
  main.SetMyVantorIniFile(name.get());
  SaveOrSay(main, name.get());
  return 0;
}

int on_LoadSettings_clicked(GtkWidget*, gpointer) {
  ConfHolder& main = getMainConf();
  OwnedText name(OpenFile(main.GetMyVantorIniFile()));
  if (!name) return 0;
  main.SetMyVantorIniFile(name.get());
  main.SetAllVariablesFromIniFile(nullptr);
  OptionsConf = main;
  return 0;
}

}  // extern "C"

// The check-mode radio items of the Settings menu and the descriptions of
// the three modes.
#include "app/CheckModeMenu.h"

#include <glib/gi18n-lib.h>

#include <string>

#include "app/StartControls.h"
#include "config/CheckMode.h"
#include "config/ConfHolder.h"

GtkWidget* FastModeItem = nullptr;
GtkWidget* FullModeItem = nullptr;
GtkWidget* AdvancedModeItem = nullptr;
GtkWidget* AdvancedOpt = nullptr;

namespace {

const char kFastMarkup[] =
    N_("<span foreground=\"#757575\" size=\"medium\" weight=\"bold\">"
       "Only the files whose internal layout allows them to contain virus codes are scanned; "
       "archives and symlink objects are not scanned;\n"
       "the heuristic analyser is disabled.\n"
       "\n"
       " The scanning is a lot quicker than in the Full check mode, at the expense of reduced "
       "protection reliability.</span>");

const char kFullMarkup[] =
    N_("<span foreground=\"#757575\" size=\"medium\" weight=\"bold\">"
       "All selected objects are scanned, including archives and symlink objects; the heuristic "
       "analyzer is enabled.\n"
       "\n"
       "This mode is recommended for everyday computer scanning.\n"
       " It is slower than the Fast check mode, but has a much higher level of protection."
       "</span>");

const char kAdvancedMarkup[] =
    N_("<span foreground=\"#757575\" size=\"medium\" weight=\"bold\">"
       "<span style=\"italic\" size=\"large\" foreground=\"#555555\">"
       "This mode is intended for experienced users only.</span>\n"
       "\n"
       "It allows to adjust the parameters which determine the checking thoroughness level "
       "manually.\n"
       "Click the Advanced Options button below to customize the parameters.</span>");

void ChooseMode(const char* word, Mode mode) {
  getMainConf().SetValueS("GUI_CheckMode", word);
  gtk_widget_set_sensitive(AdvancedOpt, mode == Advanced);
  SetMode(getMainConf(), mode);
}

void SetItemActive(GtkWidget* item) {
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
}

}  // namespace

const char* FastMarkup = kFastMarkup;
const char* FullMarkup = kFullMarkup;
const char* AdvancedMarkup = kAdvancedMarkup;

void TranslateCheckModeMarkups() {
  static bool translated = false;
  if (translated) return;
  translated = true;
  FastMarkup = _(kFastMarkup);
  FullMarkup = _(kFullMarkup);
  AdvancedMarkup = _(kAdvancedMarkup);
}

void InitMenu(const GladeXML* xml) {
  GladeXML* tree = const_cast<GladeXML*>(xml);
  FastModeItem = glade_xml_get_widget(tree, "FastModeItem");
  FullModeItem = glade_xml_get_widget(tree, "FullModeItem");
  AdvancedModeItem = glade_xml_get_widget(tree, "AdvancedModeItem");
  AdvancedOpt = glade_xml_get_widget(tree, "AdvancedOpt");
}

// Runs as the Settings menu opens. Making an item active from here emits
// its "activate", so its handler applies the mode's preset exactly when the
// menu showed another mode than the stored one.
int on_SettingsItem_activate(GtkWidget*, gpointer) {
  const std::string mode = getMainConf().GetValueS("GUI_CheckMode");
  if (mode.size() >= 2) {
    switch (mode[1]) {
      case 'a':  // Fast
        SetItemActive(FastModeItem);
        break;
      case 'u':  // Full
        SetItemActive(FullModeItem);
        break;
      case 'd':  // Advanced
        SetItemActive(AdvancedModeItem);
        break;
      default:
        break;
    }
  }
  gtk_widget_set_sensitive(AdvancedOpt,
                           gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(AdvancedModeItem)));
  return 0;
}

int on_FastModeItem_activate(GtkWidget*, gpointer) {
  ChooseMode("Fast", Fast);
  return 0;
}

int on_FullModeItem_activate(GtkWidget*, gpointer) {
  ChooseMode("Full", Full);
  return 0;
}

int on_AdvancedModeItem_activate(GtkWidget*, gpointer) {
  ChooseMode("Advanced", Advanced);
  return 0;
}

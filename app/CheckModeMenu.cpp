// The check-mode radio items of the Settings menu.
#include <string>

#include "app/StartControls.h"
#include "config/CheckMode.h"
#include "config/ConfHolder.h"

GtkWidget* FastModeItem = nullptr;
GtkWidget* FullModeItem = nullptr;
GtkWidget* AdvancedModeItem = nullptr;
GtkWidget* AdvancedOpt = nullptr;

namespace {

void ChooseMode(const char* word, Mode mode) {
  getMainConf().SetValueS("GUI_CheckMode", word);
  gtk_widget_set_sensitive(AdvancedOpt, mode == Advanced);
  SetMode(getMainConf(), mode);
}

void SetItemActive(GtkWidget* item) {
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
}

}  // namespace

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

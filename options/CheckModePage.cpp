// The check-mode page: three radio buttons of one group, the description
// of the chosen mode and the button that opens the advanced options.
#include <string>

#include "config/CheckMode.h"
#include "options/CheckModeMarkup.h"
#include "options/OptionsDialog.h"
#include "options/OptionsPages.h"

extern "C" {
GtkWidget* InfoLabel = nullptr;
GtkWidget* AdvancedOptionsButton = nullptr;
}

namespace {

GtkWidget* FastCheckMode = nullptr;
GtkWidget* FullCheckMode = nullptr;
GtkWidget* AdvancedCheckMode = nullptr;

const WidgetName kCheckModeNames[] = {
    {"InfoLabel", &InfoLabel},
    {"AdvancedOptionsButton", &AdvancedOptionsButton},
    {"FastCheckMode", &FastCheckMode},
    {"FullCheckMode", &FullCheckMode},
    {"AdvancedCheckMode", &AdvancedCheckMode},
};
constexpr WidgetTable kCheckModeWidgets(kCheckModeNames);

// What choosing a mode does. It runs on every toggle, on and off: the
// button being left toggles first and the chosen one last, so the chosen
// mode's word, text and preset are what remain.
void ChooseMode(const char* word, const char* markup, bool advanced, Mode mode) {
  OptionsConf.SetValueS("GUI_CheckMode", word);
  if (InfoLabel) gtk_label_set_markup(GTK_LABEL(InfoLabel), markup);
  if (AdvancedOptionsButton) gtk_widget_set_sensitive(AdvancedOptionsButton, advanced);
  SetMode(OptionsConf, mode);
}

}  // namespace

int Checking_SetDefault(const GladeXML*) {
  const std::string mode = OptionsConf.GetValueS("GUI_CheckMode");
  SaveSetting.reset();
  // Only switching a button on moves the group's selection; a word that is
  // none of the three leaves the file's own choice.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FastCheckMode), mode == "Fast");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(FullCheckMode), mode == "Full");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(AdvancedCheckMode), mode == "Advanced");
  gtk_widget_set_sensitive(AdvancedOptionsButton,
                           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(AdvancedCheckMode)));
  return 0;
}

const WidgetTable& CheckModePageWidgets() {
  return kCheckModeWidgets;
}

extern "C" {

int on_FastCheckMode_toggled(GtkToggleButton*, gpointer) {
  ChooseMode("Fast", FastMarkup, false, Fast);
  return 0;
}

int on_FullCheckMode_toggled(GtkToggleButton*, gpointer) {
  ChooseMode("Full", FullMarkup, false, Full);
  return 0;
}

int on_AdvancedCheckMode_toggled(GtkToggleButton*, gpointer) {
  ChooseMode("Advanced", AdvancedMarkup, true, Advanced);
  return 0;
}

}  // extern "C"

// The actions page: for each category of finding, what the scanner does
// with it. Every combo box lists the actions in the order of the word
// table and edits the key of its own name.
#include <string>

#include "options/OptionsDialog.h"
#include "options/OptionsPages.h"

extern "C" {
GtkWidget* InfectedFiles = nullptr;
GtkWidget* IncurableFiles = nullptr;
GtkWidget* ActionRiskware = nullptr;
GtkWidget* ActionJokes = nullptr;
GtkWidget* ActionInfectedMail = nullptr;
GtkWidget* ActionInfectedContainer = nullptr;
GtkWidget* ActionInfectedArchive = nullptr;
GtkWidget* ActionHacktools = nullptr;
GtkWidget* ActionDialers = nullptr;
GtkWidget* ActionAdware = nullptr;
GtkWidget* SuspiciousFiles = nullptr;
}

namespace {

// The position of a word is the row of the combo box that stands for it, so row 1 stores "Cure". A
// new order here needs the same order in the boxes' rows, or a choice stores another action than
// the one shown.
const char* const kActionWords[] = {"Report", "Cure", "Delete"};
constexpr int kActionCount = sizeof(kActionWords) / sizeof(kActionWords[0]);

// In the order the page is filled; each box has the name of the key it
// edits.
const WidgetName kActionBoxes[] = {
    {"InfectedFiles", &InfectedFiles},
    {"IncurableFiles", &IncurableFiles},
    {"ActionRiskware", &ActionRiskware},
    {"ActionJokes", &ActionJokes},
    {"ActionInfectedMail", &ActionInfectedMail},
    {"ActionInfectedContainer", &ActionInfectedContainer},
    {"ActionInfectedArchive", &ActionInfectedArchive},
    {"ActionHacktools", &ActionHacktools},
    {"ActionDialers", &ActionDialers},
    {"ActionAdware", &ActionAdware},
    {"SuspiciousFiles", &SuspiciousFiles},
};
constexpr WidgetTable kActionWidgets(kActionBoxes);

// Saves the chosen row's word at once under `key`. With no row selected GTK reports -1, and the
// range check then leaves the stored value as it was.
void StoreAction(GtkComboBox* box, const char* key) {
  const int index = gtk_combo_box_get_active(box);
  if (index < 0 || index >= kActionCount) return;
  OptionsConf.SetValueS(key, kActionWords[index]);
}

}  // namespace

// Turns a stored word into its row. The match is exact and respects case: "Delete" gives 2, while
// "delete", an unknown word or null gives 0, the row of "Report".
int actions_set_default_helper(const char* word) {
  if (!word) return 0;
  for (int i = 0; i < kActionCount; ++i) {
    if (std::string(word) == kActionWords[i]) return i;
  }
  return 0;
}

// Needs the page's widgets bound first, since each pointer is used without a null check. Selecting
// a different row emits "changed", whose handler writes the same key back; a key with an unknown
// word thus becomes "Report" if its box was on another row.
int Actions_SetDefault(const GladeXML*) {
  for (const WidgetName& box : kActionBoxes) {
    const std::string word = OptionsConf.GetValueS(box.name);
    gtk_combo_box_set_active(GTK_COMBO_BOX(*box.widget), actions_set_default_helper(word.c_str()));
  }
  return 0;
}

const WidgetTable& ActionPageWidgets() {
  return kActionWidgets;
}

extern "C" {

// This and the handlers below differ in their key alone, which has to match the name in
// kActionBoxes: Actions_SetDefault reads by that name what is stored here.
int on_InfectedFiles_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "InfectedFiles");
  return 0;
}

int on_IncurableFiles_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "IncurableFiles");
  return 0;
}

int on_ActionRiskware_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "ActionRiskware");
  return 0;
}

int on_ActionJokes_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "ActionJokes");
  return 0;
}

int on_ActionInfectedMail_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "ActionInfectedMail");
  return 0;
}

int on_ActionInfectedContainer_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "ActionInfectedContainer");
  return 0;
}

int on_ActionInfectedArchive_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "ActionInfectedArchive");
  return 0;
}

int on_ActionHacktools_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "ActionHacktools");
  return 0;
}

int on_ActionDialers_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "ActionDialers");
  return 0;
}

int on_ActionAdware_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "ActionAdware");
  return 0;
}

int on_SuspiciousFiles_changed(GtkComboBox* box, gpointer) {
  StoreAction(box, "SuspiciousFiles");
  return 0;
}

}  // extern "C"

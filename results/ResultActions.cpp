/*
 * Answers the buttons and check boxes of the results and keeps labels and sensitivities in step
 * with the counters. Handlers change the counters through TheResultIndex() and the rows through
 * the ResultModel functions, then set the controls from the result. Widget pointers are null until
 * the Init functions have run, and the setters here skip a null one. AllSelected is the button's
 * remembered state, not something worked out from the rows.
 */
#include "results/ResultActions.h"

#include <glib/gi18n-lib.h>

#include "config/ProgramSettings.h"
#include "results/DeleteFiles.h"
#include "results/DeleteQuestion.h"
#include "results/QuarantineFiles.h"
#include "results/ResultIndex.h"
#include "results/ResultTree.h"
#include "widgets/WidgetTable.h"

unsigned int SelectionNumber = 0;
unsigned int SelectedNumber = 0;
bool AllSelected = false;

GtkWidget* SelectAllButton = nullptr;
GtkWidget* SelectAllButtonLabel = nullptr;
GtkWidget* SelectAllButtonIcon = nullptr;
GtkWidget* ClearListButton = nullptr;
GtkWidget* ActionBox = nullptr;
GtkWidget* CureButton = nullptr;

namespace {

void SetSensitive(GtkWidget* widget, bool sensitive) {
  if (widget) gtk_widget_set_sensitive(widget, sensitive);
}

}  // namespace

void SelectAllButtonInit(const GladeXML* xml) {
  SelectAllButtonLabel = Lookup(xml, "SelectAllButtonLabel");
  SelectAllButtonIcon = Lookup(xml, "SelectAllButtonIcon");
  SelectAllButton = Lookup(xml, "SelectAllButton");
  AllSelected = false;
}

void ClearListButtonInit(const GladeXML* xml) {
  ClearListButton = Lookup(xml, "ClearListButton");
}

void ActionBoxInit(const GladeXML* xml) {
  ActionBox = Lookup(xml, "ActionBox");
  CureButton = Lookup(xml, "CureButton");
}

void SelectionSet(unsigned int n) {
  TheResultIndex().SetTicked(n);
  ActionBoxSensentive(true);
}

void SelectionUnSet() {
  TheResultIndex().SetTicked(0);
  ActionBoxSensentive(false);
}

void SelectAllButtonSensentive(bool sensitive) {
  SetSensitive(SelectAllButton, sensitive);
}
void ClearListButtonSensentive(bool sensitive) {
  SetSensitive(ClearListButton, sensitive);
}
void ActionBoxSensentive(bool sensitive) {
  SetSensitive(ActionBox, sensitive);
}
void CureButtonSensentive(bool sensitive) {
  SetSensitive(CureButton, sensitive);
}

// Changes the flag, label and icon but no row; ticking the rows is left to
// ChangeSelectionAllFiles.
void SelectAllButtonSet(bool all) {
  AllSelected = all;
  if (all)
    select_all_button_set_helper(_("UnSelect all"), "gtk-go-down");
  else
    select_all_button_set_helper(_("Select all"), "gtk-go-up");
}

void select_all_button_set_helper(const char* label, const char* stock) {
  if (SelectAllButtonIcon)
    gtk_image_set_from_stock(GTK_IMAGE(SelectAllButtonIcon), stock, GTK_ICON_SIZE_BUTTON);
  if (SelectAllButtonLabel) gtk_label_set_text(GTK_LABEL(SelectAllButtonLabel), label);
}

void ChangeSelectionAllFiles(bool select) {
  GtkTreeModel* model = GTK_TREE_MODEL(ResultStore);
  unsigned int count = 0;
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_get_iter_first(model, &iter); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    ResultModelSetTicked(ResultStore, &iter, select ? TRUE : FALSE);
    ++count;
  }
  // The walk's count replaces SelectionNumber as well. With 4 rows, selecting gives 4 and 4, and
  // unselecting gives 4 rows with 0 ticked.
  TheResultIndex().TickedAll(select, count);
  if (select)
    SelectionSet(count);
  else
    SelectionUnSet();
}

extern "C" int on_SelectAllButton_clicked(GtkWidget*, gpointer) {
  // The state is flipped first, so that the next call receives the new one.
  SelectAllButtonSet(!AllSelected);
  ChangeSelectionAllFiles(AllSelected);
  return 0;
}

// A toggle renderer does not change the model itself: the handler reads the row's value, inverts
// it and writes it back.
extern "C" void fileTreeRowActive_toggle(GtkCellRendererToggle*, char* path, void* data) {
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(data));
  GtkTreeIter iter;
  if (!model || !VT_IS_RESULT_MODEL(model) ||
      !gtk_tree_model_get_iter_from_string(model, &iter, path))
    return;
  gboolean ticked = FALSE;
  gtk_tree_model_get(model, &iter, 0, &ticked, -1);
  const bool now = !ticked;
  // Counted before the comparisons below, which need the new number. With 3 rows and 2 ticked,
  // ticking the last gives 3 of 3 and the button turns to "UnSelect all"; unticking one then
  // leaves it so until the count reaches 0.
  TheResultIndex().Ticked(now);
  if (SelectedNumber == 0) {
    ActionBoxSensentive(false);
    SelectAllButtonSet(false);
  } else {
    ActionBoxSensentive(true);
    if (SelectedNumber == SelectionNumber) SelectAllButtonSet(true);
  }
  ResultModelSetTicked(VT_RESULT_MODEL(model), &iter, now ? TRUE : FALSE);
}

extern "C" int on_ResultViewDeleteButton_clicked(GtkWidget* widget, gpointer) {
  // Deleting cannot be undone, and it takes a container whole: unless the
  // user said otherwise, they choose between that and the quarantine.
  const TickedFiles ticked = CountTickedFiles();
  if (ticked.files > 0 && TheProgramSettings().Get(ProgramKeys::kDeleteAsks)) {
    switch (AskHowToDelete(widget, ticked)) {
      case DeleteAnswer::kCancel:
        return 0;
      case DeleteAnswer::kQuarantine:
        // QuarantineTickedFiles sets the button and the sensitivities itself, so nothing is left
        // to do here.
        QuarantineTickedFiles();
        return 0;
      case DeleteAnswer::kDeletePermanently:
        break;
    }
  }
  // A file that stays keeps its row ticked. If 3 were ticked and 1 fails, 2 rows go,
  // SelectedNumber is 1 and the action box stays usable for another try.
  if (DeleteTickedFiles() > 0) {
    SelectAllButtonSet(false);
    ActionBoxSensentive(SelectedNumber > 0);
  }
  return 0;
}

extern "C" int on_ClearListButton_clicked(GtkWidget*, gpointer) {
  // The index must let go of its row pointers, and its hook be told, before the model frees the
  // rows.
  TheResultIndex().Clearing();
  ResultModelClear(ResultStore);
  SelectAllButtonSet(false);
  SelectAllButtonSensentive(false);
  ClearListButtonSensentive(false);
  SelectionUnSet();
  return 0;
}

#include "results/ResultActions.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <glib/gi18n-lib.h>

#include "config/InstallPaths.h"
#include "results/ResultText.h"
#include "results/ResultTree.h"
#include "targets/RealPath.h"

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

GtkWidget* Lookup(const GladeXML* xml, const char* name) {
  return glade_xml_get_widget(const_cast<GladeXML*>(xml), name);
}

void SetSensitive(GtkWidget* widget, bool sensitive) {
  if (widget) gtk_widget_set_sensitive(widget, sensitive);
}

using OwnedText = std::unique_ptr<gchar, decltype(&g_free)>;

// Removes the file a row names; false with errno set when it stays. A
// relative name that fails is tried again as a canonical name under the
// working directory, and `name` becomes that name.
bool RemoveFile(std::string& name) {
  if (unlink(name.c_str()) == 0) return true;
  if (!name.empty() && name[0] == '/') return false;
  name = RealPath(std::string(paths::WorkDir) + name);
  return unlink(name.c_str()) == 0;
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

void SelectionNumberInc() {
  ++SelectionNumber;
}

void SelectionSet(unsigned int n) {
  SelectedNumber = n;
  ActionBoxSensentive(true);
}

void SelectionUnSet() {
  SelectedNumber = 0;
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
  SelectionNumber = count;
  if (select)
    SelectionSet(count);
  else
    SelectionUnSet();
}

extern "C" int on_SelectAllButton_clicked(GtkWidget*, gpointer) {
  SelectAllButtonSet(!AllSelected);
  ChangeSelectionAllFiles(AllSelected);
  return 0;
}

extern "C" void fileTreeRowActive_toggle(GtkCellRendererToggle*, char* path, void* data) {
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(data));
  GtkTreeIter iter;
  if (!model || !VT_IS_RESULT_MODEL(model) ||
      !gtk_tree_model_get_iter_from_string(model, &iter, path))
    return;
  gboolean ticked = FALSE;
  gtk_tree_model_get(model, &iter, 0, &ticked, -1);
  const bool now = !ticked;
  if (now)
    ++SelectedNumber;
  else if (SelectedNumber > 0)
    --SelectedNumber;
  if (SelectedNumber == 0) {
    ActionBoxSensentive(false);
    SelectAllButtonSet(false);
  } else {
    ActionBoxSensentive(true);
    if (SelectedNumber == SelectionNumber) SelectAllButtonSet(true);
  }
  ResultModelSetTicked(VT_RESULT_MODEL(model), &iter, now ? TRUE : FALSE);
}

extern "C" int on_ResultViewDeleteButton_clicked(GtkWidget*, gpointer) {
  GtkTreeModel* model = GTK_TREE_MODEL(ResultStore);
  unsigned int removed = 0;
  GtkTreeIter iter;
  gboolean valid = gtk_tree_model_get_iter_first(model, &iter);
  while (valid) {
    gboolean ticked = FALSE;
    gchar* raw = nullptr;
    gtk_tree_model_get(model, &iter, 0, &ticked, 1, &raw, -1);
    OwnedText owned(raw, g_free);
    if (!ticked) {
      valid = gtk_tree_model_iter_next(model, &iter);
      continue;
    }
    std::string name = raw ? raw : "";
    const bool gone = RemoveFile(name) || errno == ENOENT;
    const int error = errno;
    if (gone) {
      ResultRowsRemoving(&iter);
      ResultListDelete(name);
      ++removed;
      valid = ResultModelRemove(ResultStore, &iter);
    } else {
      ResultModelSetStatus(ResultStore, &iter, DisplayText(std::strerror(error)).c_str());
      valid = gtk_tree_model_iter_next(model, &iter);
    }
  }
  if (removed > 0) {
    SelectAllButtonSet(false);
    SelectionNumber = SelectionNumber > removed ? SelectionNumber - removed : 0;
    SelectedNumber = SelectedNumber > removed ? SelectedNumber - removed : 0;
    ActionBoxSensentive(SelectedNumber > 0);
  }
  return 0;
}

extern "C" int on_ClearListButton_clicked(GtkWidget*, gpointer) {
  ResultRowsRemoving(nullptr);
  ResultModelClear(ResultStore);
  SelectAllButtonSet(false);
  SelectAllButtonSensentive(false);
  ClearListButtonSensentive(false);
  SelectionUnSet();
  SelectionNumber = 0;
  ResultListClear();
  return 0;
}

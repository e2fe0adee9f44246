// The advanced dialog's two lists, virus base masks and file type
// patterns: a path column over a store whose rows mirror a list of the
// working copy. Adding and deleting edit both at once.
#include <glib/gi18n-lib.h>

#include "config/ConfHolder.h"
#include "dialogs/Dialogs.h"
#include "options/AdvancedDialog.h"
#include "options/OptionsDialog.h"
#include "targets/FileList.h"
#include "widgets/Table.h"

namespace {

// The views hold the only references; cleared with their dialog.
GtkListStore* virusBaseStore = nullptr;
GtkListStore* fileTypesStore = nullptr;

GtkTreeModel* Refill(GtkListStore* store, const ConfHolder::StringList& items) {
  if (!store) return nullptr;
  gtk_list_store_clear(store);
  for (const std::string& item : items) InsertRow(store, 1, item.c_str(), -1);
  return GTK_TREE_MODEL(store);
}

void Append(GtkListStore* store, const char* key, const char* item) {
  InsertRow(store, 1, item, -1);
  getAdvancedConf().GetValueV(key).push_back(item);
}

}  // namespace

GtkWidget* InitVirusBaseList(const GladeXML* xml) {
  Table table(xml, "VirusBaseList");
  virusBaseStore = options::NewPathList(table);
  VirusPathList_SetDefault(getAdvancedConf());
  g_object_unref(virusBaseStore);
  gtk_widget_set_sensitive(table.widget, TRUE);
  return table.widget;
}

// cppcheck-suppress constParameter ; the fills of every page take the same source
GtkTreeModel* VirusPathList_SetDefault(ConfHolder& source) {
  // A copy: the source may be the list the rows are about to mirror.
  const ConfHolder::StringList items = source.GetValueV("VirusBase");
  return Refill(virusBaseStore, items);
}

GtkWidget* InitExectionList(const GladeXML* xml) {
  Table table(xml, "ExectionsList");
  fileTypesStore = options::NewPathList(table);
  g_object_unref(fileTypesStore);
  return table.widget;
}

// cppcheck-suppress constParameter ; the fills of every page take the same source
GtkTreeModel* ExectionPathList_SetDefault(ConfHolder& source) {
  const ConfHolder::StringList items = source.GetValueV("FilesTypes");
  return Refill(fileTypesStore, items);
}

void ForgetAdvancedLists() {
  virusBaseStore = nullptr;
  fileTypesStore = nullptr;
}

extern "C" {

int on_AddVirusBaseButton_clicked(GtkWidget*, gpointer) {
  if (!virusBaseStore) return 0;
  OwnedText name(OpenFile(getMainConf().GetMyVantorIniFile()));
  if (name) Append(virusBaseStore, "VirusBase", name.get());
  return 0;
}

int on_DeleteVirusBaseButton_clicked(GtkTreeView* view, gpointer) {
  if (virusBaseStore) DeleteButton(virusBaseStore, view, getAdvancedConf().GetValueV("VirusBase"));
  return 0;
}

int on_add_ft_button_clicked(GtkWidget*, gpointer) {
  if (!fileTypesStore) return 0;
  OwnedText text(TextDialog());
  if (text) Append(fileTypesStore, "FilesTypes", text.get());
  return 0;
}

int on_delete_ft_button_clicked(GtkTreeView* view, gpointer) {
  if (fileTypesStore) DeleteButton(fileTypesStore, view, getAdvancedConf().GetValueV("FilesTypes"));
  return 0;
}

}  // extern "C"

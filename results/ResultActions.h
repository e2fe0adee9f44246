// The actions below the results tree: ticking rows one by one or all at
// once, curing and deleting the ticked objects, clearing the tree, and the
// counters and sensitivities that go with them.
#pragma once

#include <glade/glade.h>
#include <gtk/gtk.h>

// Top-level rows in the tree, and how many of them are ticked.
extern unsigned int SelectionNumber;
extern unsigned int SelectedNumber;
// The Select-all button offers to untick everything.
extern bool AllSelected;

extern GtkWidget* SelectAllButton;
extern GtkWidget* SelectAllButtonLabel;
extern GtkWidget* SelectAllButtonIcon;
extern GtkWidget* ClearListButton;
extern GtkWidget* ActionBox;
extern GtkWidget* CureButton;

void SelectAllButtonInit(const GladeXML* xml);
void ClearListButtonInit(const GladeXML* xml);
void ActionBoxInit(const GladeXML* xml);

// SelectionNumber + 1, for a new top-level row.
void SelectionNumberInc();
// SelectedNumber = n and the action box sensitive.
void SelectionSet(unsigned int n);
// SelectedNumber = 0 and the action box insensitive.
void SelectionUnSet();

void SelectAllButtonSensentive(bool sensitive);
void ClearListButtonSensentive(bool sensitive);
void ActionBoxSensentive(bool sensitive);
void CureButtonSensentive(bool sensitive);

// Shows the Select-all state: "UnSelect all" with "gtk-go-down" for true,
// "Select all" with "gtk-go-up" for false.
void SelectAllButtonSet(bool all);
void select_all_button_set_helper(const char* label, const char* stock);

// Ticks or unticks every top-level row and counts them.
void ChangeSelectionAllFiles(bool select);

extern "C" {
int on_SelectAllButton_clicked(GtkWidget* widget, gpointer data);
int on_ResultViewDeleteButton_clicked(GtkWidget* widget, gpointer data);
int on_ClearListButton_clicked(GtkWidget* widget, gpointer data);
// The results tree's check boxes; `data` is the results view.
void fileTreeRowActive_toggle(GtkCellRendererToggle* renderer, char* path, void* data);
}

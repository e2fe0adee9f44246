/*
 * Walks the ticked top-level rows once, then words a modal question from the totals and turns the
 * dialog's response into a DeleteAnswer. CountTickedFiles comes first; AskHowToDelete works from
 * the totals it is handed and does not read the tree. No file is touched here: the caller acts on
 * the answer. The one lasting effect is the setting that SaveDoNotAsk writes after a permanent
 * answer with the box ticked.
 */
#include "results/DeleteQuestion.h"

#include <glib/gi18n-lib.h>

#include <string>

#include "config/OwnedText.h"
#include "config/ProgramSettings.h"
#include "dialogs/Message.h"
#include "results/ResultTree.h"
#include "widgets/DisplayText.h"

namespace {

// Lives on AskHowToDelete's stack and is handed to the toggle handler by address. That holds
// because the dialog is destroyed before the function returns.
struct QuestionWidgets {
  GtkWidget* quarantine = nullptr;
};

// "Do not ask again" means deleting for good without a question; the
// quarantine would be no answer to keep, so it is not offered then.
void OnDoNotAskToggled(GtkToggleButton* box, gpointer data) {
  auto* widgets = static_cast<QuestionWidgets*>(data);
  gtk_widget_set_sensitive(widgets->quarantine, !gtk_toggle_button_get_active(box));
}

std::string Explanation(const TickedFiles& ticked) {
  std::string text;
  // One ticked container gets the "It is" wording, without a number. With 5 files of which 2 are
  // containers, the second branch says "2 of them"; with no container, the closing paragraph
  // stands alone.
  if (ticked.files == 1 && ticked.containers == 1) {
    text =
        _("It is a container (an archive, a mail, ...): the whole file goes, not only what was "
          "found in it.");
    text += "\n\n";
  } else if (ticked.containers > 0) {
    OwnedText containers(g_strdup_printf(
        ngettext("%u of them is a container (an archive, a mail, ...): the whole file goes, not "
                 "only what was found in it.",
                 "%u of them are containers (archives, mails, ...): each whole file goes, not "
                 "only what was found in it.",
                 ticked.containers),
        ticked.containers));
    text = containers.get();
    text += "\n\n";
  }
  text +=
      _("Quarantine moves the files to a place of their own, from which they can be "
        "restored. Deleting them permanently cannot be undone.");
  return text;
}

void SaveDoNotAsk(GtkWidget* parent) {
  TheProgramSettings().Set(ProgramKeys::kDeleteAsks, false);
  std::string problem;
  if (TheProgramSettings().Save(&problem)) return;
  // The answer holds for this session either way; the user should know it
  // will not outlive it.
  Notice(parent, GTK_MESSAGE_WARNING, _("The choice not to ask again cannot be saved."), problem);
}

}  // namespace

TickedFiles CountTickedFiles() {
  TickedFiles ticked;
  // Without a store the totals stay zero, which the delete handler takes as nothing to ask about.
  if (!ResultStore) return ticked;
  GtkTreeModel* model = GTK_TREE_MODEL(ResultStore);
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_get_iter_first(model, &iter); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gboolean on = FALSE;
    gchar* raw = nullptr;
    gtk_tree_model_get(model, &iter, ResultColumnTicked, &on, ResultColumnName, &raw, -1);
    // gtk_tree_model_get hands back a newly allocated string, so it is given an owner before the
    // continue, for unticked rows too.
    OwnedText name(raw);
    if (!on) continue;
    // The post-increment makes this true for the first ticked row alone. A row without a name is
    // still counted and leaves `first` empty.
    if (ticked.files++ == 0 && raw) ticked.first = raw;
    if (gtk_tree_model_iter_has_child(model, &iter)) ++ticked.containers;
  }
  return ticked;
}

DeleteAnswer AskHowToDelete(GtkWidget* parent, const TickedFiles& ticked) {
  // One file is named; more are counted.
  OwnedText question(
      ticked.files == 1
          ? g_strdup_printf(_("Delete \"%s\"?"), DisplayFileName(ticked.first).c_str())
          : g_strdup_printf(ngettext("Delete %u file?", "Delete %u files?", ticked.files),
                            ticked.files));
  GtkWidget* dialog = NewMessage(parent, GTK_MESSAGE_QUESTION, _("Delete files"), question.get(),
                                 Explanation(ticked));
  gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), _("Delete _permanently"), kAnswerDeletePermanently);
  QuestionWidgets widgets;
  widgets.quarantine =
      gtk_dialog_add_button(GTK_DIALOG(dialog), _("_Quarantine"), kAnswerQuarantine);
  gtk_button_set_image(GTK_BUTTON(widgets.quarantine),
                       gtk_image_new_from_stock(GTK_STOCK_DIRECTORY, GTK_ICON_SIZE_BUTTON));
  // Enter and the initial focus both land on the answer that can be undone.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kAnswerQuarantine);
  gtk_widget_grab_focus(widgets.quarantine);

  GtkWidget* doNotAsk =
      gtk_check_button_new_with_mnemonic(_("_Do not ask again: delete permanently from now on"));
  g_signal_connect(doNotAsk, "toggled", G_CALLBACK(OnDoNotAskToggled), &widgets);
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  gtk_box_pack_start(GTK_BOX(area), doNotAsk, FALSE, FALSE, 0);
  // gtk_dialog_run shows the dialog but not widgets packed into it by hand.
  gtk_widget_show(doNotAsk);

  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  // The box has to be read before the dialog, and the box with it, is destroyed.
  const bool remember = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(doNotAsk));
  gtk_widget_destroy(dialog);
  switch (response) {
    case kAnswerQuarantine:
      return DeleteAnswer::kQuarantine;
    case kAnswerDeletePermanently:
      if (remember) SaveDoNotAsk(parent);
      return DeleteAnswer::kDeletePermanently;
    // Closing the window or pressing Escape gives a response other than the two answers and so
    // counts as Cancel, whatever the box says.
    default:
      return DeleteAnswer::kCancel;
  }
}

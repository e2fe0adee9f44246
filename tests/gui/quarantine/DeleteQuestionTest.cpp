// "Delete files" asks first: the question names what goes (a container
// whole), offers the quarantine as its default, and each answer does what
// it says; "Do not ask again" turns the question off, and the quarantine's
// window turns it on again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <glib.h>

#include <functional>

#include "config/ProgramSettings.h"
#include "quarantine/QuarantineWindow.h"
#include "results/ResultActions.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/quarantine/QuarantineFixture.h"

namespace qguitest {
namespace {

using testsupport::Exists;

class DeleteQuestionTest : public QuarantineTest {
 protected:
  // The DeleteAsksFirst value in the settings file as written.
  std::string AsksInFile() {
    // Reads the file from disk and not the settings in memory, so it shows what was really saved.
    // "(none)" stands both for a file that cannot be loaded and for a missing key; otherwise it is
    // the raw text, such as "false".
    GKeyFile* keys = g_key_file_new();
    std::string value = "(none)";
    if (g_key_file_load_from_file(keys, (home_ / ".vantor/vantorgui.conf").c_str(), G_KEY_FILE_NONE,
                                  nullptr)) {
      gchar* text = g_key_file_get_value(keys, "Results", "DeleteAsksFirst", nullptr);
      if (text) value = text;
      g_free(text);
    }
    g_key_file_free(keys);
    return value;
  }
};

TEST_F(DeleteQuestionTest, TheQuestionNamesWhatGoesAndOffersTheQuarantineFirst) {
  ThreeRows();
  struct Case {
    std::vector<int> ticked;
    std::string question;
    std::string container;  // "": no line about containers
  };
  const Case cases[] = {
      {{0}, "Delete \"" + tree_ / "a.com\"?", ""},
      {{2}, "Delete \"" + tree_ / "c.zip\"?", "It is a container"},
      {{0, 1}, "Delete 2 files?", ""},
      {{0, 1, 2}, "Delete 3 files?", "1 of them is a container"},
  };
  for (const Case& c : cases) {
    // ToggleRow flips a tick, so the same loop at the end of the pass clears the rows again and
    // the next case starts with none ticked.
    for (int row : c.ticked) ToggleRow(row);
    const std::string before = Rows();
    Seen seen;
    // The answer is set up before the press, because the question is asked and answered while
    // PressDelete runs.
    ClickInNextDialog("Cancel", &seen);
    PressDelete();
    ASSERT_TRUE(seen.shown) << c.question;
    // With the newline in the prefix, the question has to be the whole first line.
    EXPECT_EQ(seen.text.rfind(c.question + "\n", 0), 0u) << seen.text;
    if (c.container.empty())
      EXPECT_EQ(seen.text.find("container"), std::string::npos) << seen.text;
    else
      EXPECT_NE(seen.text.find(c.container), std::string::npos) << seen.text;
    EXPECT_EQ(seen.buttons,
              (std::vector<std::string>{"Cancel", "Delete permanently", "Quarantine"}));
    EXPECT_EQ(seen.defaultButton, "Quarantine");
    // Cancel changes nothing.
    EXPECT_EQ(Rows(), before);
    for (const char* name : {"a.com", "b.com", "c.zip"}) EXPECT_TRUE(Exists(tree_ / name));
    EXPECT_EQ(QuarantinedPaths(), std::vector<std::string>{});
    for (int row : c.ticked) ToggleRow(row);
  }
}

TEST_F(DeleteQuestionTest, EachAnswerDoesWhatItSays) {
  ThreeRows();
  ToggleRow(0);
  ClickInNextDialog("Quarantine");
  PressDelete();
  EXPECT_FALSE(Exists(tree_ / "a.com"));
  EXPECT_EQ(QuarantinedPaths(), std::vector<std::string>{tree_ / "a.com"});
  EXPECT_EQ(scantest::ResultRows()[0].status, "moved to quarantine");

  // The row of the quarantined a.com stays in the list, so b.com still has index 1.
  ToggleRow(1);
  ClickInNextDialog("Delete permanently");
  PressDelete();
  EXPECT_FALSE(Exists(tree_ / "b.com"));
  // Still the one entry from before: deleting permanently puts nothing into the quarantine. Its
  // row goes too, while the quarantined file's row stays.
  EXPECT_EQ(QuarantinedPaths(), std::vector<std::string>{tree_ / "a.com"});
  EXPECT_EQ(Rows(),
            "-|" + tree_ / "a.com|moved to quarantine\n" + "-|" + tree_ / "c.zip|archive ZIP\n");
  EXPECT_TRUE(Exists(tree_ / "c.zip"));
  EXPECT_EQ(SelectedNumber, 0u);
}

TEST_F(DeleteQuestionTest, DoNotAskAgainTurnsTheQuestionOffAndTheQuarantineWindowOnAgain) {
  ThreeRows();
  EXPECT_EQ(AsksInFile(), "(none)");
  ToggleRow(0);
  // Starts as true so that the check below fails if the callback never ran.
  bool quarantineOffered = true;
  guitest::AnswerNextDialog([&](GtkDialog* dialog) {
    GtkWidget* box = nullptr;
    // A std::function, since the lambda has to call itself to walk down the nested containers.
    std::function<void(GtkWidget*)> find = [&](GtkWidget* w) {
      if (GTK_IS_CHECK_BUTTON(w)) box = w;
      if (!GTK_IS_CONTAINER(w)) return;
      GList* children = gtk_container_get_children(GTK_CONTAINER(w));
      for (GList* l = children; l; l = l->next) find(GTK_WIDGET(l->data));
      g_list_free(children);
    };
    find(GTK_WIDGET(dialog));
    if (!box) {
      ADD_FAILURE() << "no check box in: " << DialogText(GTK_WIDGET(dialog));
      // The dialog must be answered even on this failure, or it would stay open waiting.
      gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
      return;
    }
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(box), TRUE);
    // Read after the box is ticked, which is what turns the Quarantine button off, and before the
    // click that answers the dialog.
    quarantineOffered = gtk_widget_get_sensitive(Button(GTK_WIDGET(dialog), "Quarantine"));
    gtk_button_clicked(GTK_BUTTON(Button(GTK_WIDGET(dialog), "Delete permanently")));
  });
  PressDelete();
  EXPECT_FALSE(quarantineOffered);
  EXPECT_FALSE(Exists(tree_ / "a.com"));
  EXPECT_EQ(AsksInFile(), "false");

  // From now on Delete deletes at once.
  ToggleRow(0);  // b.com is the first row now
  {
    // The braces end this object's life right after the press, before a dialog is expected again
    // below.
    NoDialogExpected none;
    PressDelete();
  }
  EXPECT_FALSE(Exists(tree_ / "b.com"));

  // The quarantine's window shows the setting and turns it on again.
  gtk_menu_item_activate(GTK_MENU_ITEM(Widget("QuarantineItem")));
  guitest::Drain();
  ASSERT_NE(QuarantineAsks, nullptr);
  EXPECT_FALSE(guitest::Active(QuarantineAsks));
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(QuarantineAsks), TRUE);
  // The file is read straight after the toggle, so the change has to be saved at once and not when
  // the window closes.
  EXPECT_EQ(AsksInFile(), "true");
  // Both permanently deleted files have lost their rows, so row 0 is now c.zip.
  ToggleRow(0);
  Seen seen;
  ClickInNextDialog("Cancel", &seen);
  PressDelete();
  EXPECT_TRUE(seen.shown);
  EXPECT_TRUE(Exists(tree_ / "c.zip"));
}

}  // namespace
}  // namespace qguitest

/*
 * Reads and answers GTK dialogs by walking their widget trees, and sets up the state that each
 * quarantine window test starts from. Collect is the shared walk: the text, label and button
 * lookups pass it a callback and keep what they need. A dialog's answer is arranged before the
 * click that opens it, since it runs from a callback while the dialog is up. The quarantine store,
 * the program settings and ProgressShowMs outlive a single test, so SetUp and TearDown both reset
 * them.
 */
#include "tests/gui/quarantine/QuarantineFixture.h"

#include <algorithm>
#include <memory>

#include "config/ProgramSettings.h"
#include "quarantine/ProgressWindow.h"
#include "quarantine/QuarantineWindow.h"
#include "quarantine/UserStore.h"
#include "results/ResultTree.h"
#include "tests/gui/GuiTestSupport.h"

namespace qguitest {

namespace {

// Visits the widget itself before its children, depth first, so callers that keep the first match
// get the outermost, earliest one. The list of children belongs to the caller and is freed; the
// widgets in it are not.
void Collect(GtkWidget* widget, const std::function<void(GtkWidget*)>& take) {
  take(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* l = children; l; l = l->next) Collect(GTK_WIDGET(l->data), take);
  g_list_free(children);
}

std::string Shown(GtkWidget* button) {
  std::string text;
  Collect(button, [&](GtkWidget* w) {
    if (GTK_IS_LABEL(w) && text.empty()) text = gtk_label_get_text(GTK_LABEL(w));
  });
  return text;
}

GtkWidget* ActionArea(GtkWidget* dialog) {
  return GTK_IS_DIALOG(dialog) ? gtk_dialog_get_action_area(GTK_DIALOG(dialog)) : nullptr;
}

gboolean CancelAnyDialog(gpointer) {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (GTK_IS_DIALOG(w) && gtk_widget_get_visible(w) && gtk_window_get_modal(GTK_WINDOW(w))) {
      ADD_FAILURE() << "a dialog asked: " << DialogText(w);
      gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
    }
  }
  g_list_free(toplevels);
  // TRUE keeps the timer installed, so later dialogs are caught too and source_ is still valid
  // when the destructor removes it.
  return TRUE;
}

}  // namespace

std::string DialogText(GtkWidget* dialog) {
  std::string text;
  GtkWidget* buttons = ActionArea(dialog);
  Collect(dialog, [&](GtkWidget* w) {
    // Outside a GtkDialog there is no action area, buttons is null and this test lets every label
    // through; the parent check below still drops a label sitting directly in a button.
    if (!GTK_IS_LABEL(w) || (buttons && gtk_widget_is_ancestor(w, buttons))) return;
    if (GTK_IS_BUTTON(gtk_widget_get_parent(w))) return;
    const char* shown = gtk_label_get_text(GTK_LABEL(w));
    if (shown && *shown) text += std::string(shown) + "\n";
  });
  return text;
}

std::vector<std::string> ButtonLabels(GtkWidget* dialog) {
  std::vector<std::string> labels;
  GtkWidget* area = ActionArea(dialog);
  if (!area) return labels;
  // As they are laid out, left to right.
  std::vector<std::pair<int, std::string>> placed;
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* l = children; l; l = l->next) {
    if (!GTK_IS_BUTTON(l->data)) continue;
    GtkAllocation at;
    gtk_widget_get_allocation(GTK_WIDGET(l->data), &at);
    placed.emplace_back(at.x, Shown(GTK_WIDGET(l->data)));
  }
  g_list_free(children);
  // Buttons with the same x keep the container's order, because the sort is stable.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& p : placed) labels.push_back(p.second);
  return labels;
}

GtkWidget* Button(GtkWidget* dialog, const std::string& label) {
  GtkWidget* found = nullptr;
  Collect(dialog, [&](GtkWidget* w) {
    if (!found && GTK_IS_BUTTON(w) && Shown(w) == label) found = w;
  });
  return found;
}

GtkWidget* WindowTitled(const std::string& title) {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    const char* t = gtk_window_get_title(w);
    // There is no early exit, so among several visible windows of this title the last in the list
    // is returned.
    if (t && title == t && gtk_widget_get_visible(GTK_WIDGET(w))) found = GTK_WIDGET(w);
  }
  g_list_free(toplevels);
  return found;
}

// The lambda runs after this function has returned: it copies the label but holds the bare
// pointer, so seen must live until the dialog is answered. Everything is read before the click,
// which may close the dialog.
void ClickInNextDialog(const std::string& label, Seen* seen) {
  guitest::AnswerNextDialog([label, seen](GtkDialog* dialog) {
    GtkWidget* widget = GTK_WIDGET(dialog);
    if (seen) {
      seen->shown = true;
      seen->text = DialogText(widget);
      seen->buttons = ButtonLabels(widget);
      GtkWidget* focus = gtk_window_get_default_widget(GTK_WINDOW(dialog));
      seen->defaultButton = focus ? Shown(focus) : "";
    }
    GtkWidget* button = Button(widget, label);
    if (!button) {
      ADD_FAILURE() << "no button " << label << " in: " << DialogText(widget);
      // Without an answer the modal dialog would stay open and the test would wait on it.
      gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
      return;
    }
    gtk_button_clicked(GTK_BUTTON(button));
  });
}

// The check runs every 20 ms, and only while a main loop is turning, a dialog's own loop included.
NoDialogExpected::NoDialogExpected() : source_(g_timeout_add(20, CancelAnyDialog, nullptr)) {}

NoDialogExpected::~NoDialogExpected() {
  g_source_remove(source_);
}

void ExpectFile(const std::string& path, const std::string& bytes, mode_t mode) {
  struct stat st;
  // lstat does not follow a symbolic link, so a link at this path fails the regular file check
  // below. A failed ASSERT leaves this function, not the calling test.
  ASSERT_EQ(lstat(path.c_str(), &st), 0) << path << " is not there";
  EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
  EXPECT_EQ(st.st_mode & 07777, mode) << path;
  EXPECT_EQ(testsupport::ReadFile(path), bytes) << path;
}

void QuarantineTest::SetUp() {
  ScanWindowTest::SetUp();
  ForgetProgramSettings();
  quarantine::ForgetUserStore();
  quarantine::ProgressShowMs = 0;
}

// The window goes first and its pending events are drained while the store is still there; the
// base fixture is taken down last, mirroring SetUp.
void QuarantineTest::TearDown() {
  if (QuarantineWindow) gtk_widget_destroy(QuarantineWindow);
  guitest::Drain();
  quarantine::ForgetUserStore();
  ForgetProgramSettings();
  quarantine::ProgressShowMs = quarantine::kProgressShowMs;
  ScanWindowTest::TearDown();
}

void QuarantineTest::ThreeRows() {
  Tree(
      "file a.com \"a \" sig:Vt.Gui.Plain\n"
      "file b.com \"b \" sig:Vt.Gui.Other\n"
      "file @m \"m \" sig:Vt.Gui.Plain\n"
      "archive zip c.zip @m=m.exe\n");
  Scan({tree_.path()});
  // The slash binds tighter than the plus, so each verdict is joined to the tree's path together
  // with its file name.
  ASSERT_EQ(Rows(), "-|" + tree_ / "a.com|infected with Vt.Gui.Plain\n" + "-|" +
                        tree_ / "b.com|infected with Vt.Gui.Other\n" + "-|" +
                        tree_ / "c.zip|archive ZIP\n");
}

void QuarantineTest::Scan(const std::vector<std::string>& targets) {
  SetTargets(targets);
  scantest::CaptureFd quiet(1);
  ASSERT_TRUE(ScanToEnd());
}

std::string QuarantineTest::Folder() const {
  return home_ / ".vantor/quarantine";
}

quarantine::Store* QuarantineTest::Store() {
  std::string problem;
  quarantine::Store* store = quarantine::UserStore(&problem);
  if (!store) ADD_FAILURE() << problem;
  return store;
}

std::vector<std::string> QuarantineTest::QuarantinedPaths() {
  std::vector<std::string> paths;
  if (quarantine::Store* store = Store())
    for (const quarantine::Entry& e : store->List()) paths.push_back(e.path);
  // Sorted so that tests can compare without relying on the order in which the store lists its
  // entries.
  std::sort(paths.begin(), paths.end());
  return paths;
}

void QuarantineTest::PressQuarantine() {
  gtk_button_clicked(GTK_BUTTON(Widget("QuarantineButton")));
  guitest::Drain();
}

void QuarantineTest::PressDelete() {
  gtk_button_clicked(GTK_BUTTON(Widget("ResultViewDeleteButton")));
  guitest::Drain();
}

std::string QuarantineTest::Rows() {
  std::string text;
  for (const Row& row : scantest::ResultRows())
    text += std::string(row.ticked ? "x|" : "-|") + row.name + "|" + row.status + "\n";
  return text;
}

}  // namespace qguitest

/*
 * Turns the history of the test's home into plain values that tests can compare. Runs and RunIds
 * read the records on disk through history::Store, while RunListRows and FindingsShown read the
 * models behind the History window's lists. Outline writes findings in the same form as
 * FindingsShown, so a record can be held against the window. Actions go through the widgets and
 * then drain the main loop, so the next read sees their effect. OpenHistory comes before anything
 * that reads or selects in the window, and AnswerQuestion before the click that raises the
 * question.
 */
#include "HistoryFixture.h"

#include <glade/glade.h>

#include <memory>

#include "config/ProgramSettings.h"
#include "history/ExportDialog.h"
#include "history/HistoryWindow.h"
#include "history/RunRecorder.h"
#include "history/Store.h"
#include "tests/gui/GuiTestSupport.h"

namespace historytest {

namespace {

// Two digits make one byte: "c3bc" gives the bytes C3 and BC. An empty string gives an empty one,
// and i + 1 keeps the test from wrapping below zero for it.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

void HistoryTest::SetUp() {
  ScanWindowTest::SetUp();
  // The settings of the program's own are the test home's.
  ForgetProgramSettings();
  history::ForgetResultsSource();
}

void HistoryTest::TearDown() {
  // Only a test that opened the window leaves one. It goes, with its pending events, before the
  // base takes down the main window.
  if (HistoryWindow) gtk_widget_destroy(HistoryWindow);
  guitest::Drain();
  ScanWindowTest::TearDown();
  ForgetProgramSettings();
  history::ForgetResultsSource();
}

std::string HistoryTest::HistoryFolder() const {
  return home_ / ".vantor/history";
}

std::vector<history::RunRecord> HistoryTest::Runs() {
  std::vector<history::RunRecord> runs;
  for (const history::StoredRun& stored : history::Store(HistoryFolder()).List(true)) {
    // A record that cannot be read fails the test but is left out of the result, so indexes here
    // match those of RunIds only when all records are readable. ASSERT is not possible in a
    // function that returns a value.
    EXPECT_TRUE(stored.run) << stored.id << ": " << stored.error;
    if (stored.run) runs.push_back(*stored.run);
  }
  return runs;
}

std::vector<std::string> HistoryTest::RunIds() {
  std::vector<std::string> ids;
  for (const history::StoredRun& stored : history::Store(HistoryFolder()).List())
    ids.push_back(stored.id);
  return ids;
}

void HistoryTest::Activate(const char* item) {
  GtkWidget* widget = Widget(item);
  // This leaves only Activate, not the test that called it, so callers check the outcome
  // themselves, as OpenHistory does.
  ASSERT_NE(widget, nullptr) << item;
  gtk_menu_item_activate(GTK_MENU_ITEM(widget));
  guitest::Drain();
}

GtkWidget* HistoryTest::OpenHistory() {
  Activate("HistoryItem");
  EXPECT_NE(HistoryWindow, nullptr);
  if (HistoryWindow) {
    EXPECT_TRUE(gtk_widget_get_visible(HistoryWindow));
  }
  return HistoryWindow;
}

std::vector<std::vector<std::string>> HistoryTest::RunListRows() {
  std::vector<std::vector<std::string>> rows;
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(HistoryRunList));
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_get_iter_first(model, &iter); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    std::vector<std::string> row;
    // The columns before HistoryRunStarted are skipped. Each one from there on must hold text,
    // because the model writes a newly allocated string into the pointer; null becomes an empty
    // string.
    for (int column = HistoryRunStarted; column < HistoryRunColumns; ++column) {
      gchar* text = nullptr;
      gtk_tree_model_get(model, &iter, column, &text, -1);
      row.push_back(text ? text : "");
      g_free(text);
    }
    rows.push_back(row);
  }
  return rows;
}

namespace {

// Walks depth first; a null parent means the top rows, and a row without children ends the
// descent. It reads the model, so rows under a collapsed parent count too. An archive with one
// member gives "x.zip|archive ZIP" and, two spaces in, "m.exe|infected with Vt.Gui.Other".
void CollectShown(GtkTreeModel* model, GtkTreeIter* parent, int indent, std::string& out) {
  GtkTreeIter iter;
  for (gboolean valid = gtk_tree_model_iter_children(model, &iter, parent); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gchar* name = nullptr;
    gchar* status = nullptr;
    gtk_tree_model_get(model, &iter, HistoryFindingName, &name, HistoryFindingStatus, &status, -1);
    out += std::string(indent, ' ') + (name ? name : "") + "|" + (status ? status : "") + "\n";
    g_free(name);
    g_free(status);
    CollectShown(model, &iter, indent + 2, out);
  }
}

}  // namespace

std::string HistoryTest::FindingsShown() {
  std::string out;
  CollectShown(gtk_tree_view_get_model(GTK_TREE_VIEW(HistoryFindings)), nullptr, 0, out);
  return out;
}

void HistoryTest::SelectRun(int index) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
  // Moving the cursor also selects the row. The path stays ours to free.
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(HistoryRunList), path, nullptr, FALSE);
  gtk_tree_path_free(path);
  guitest::Drain();
}

std::string HistoryTest::HistoryMessageText() {
  return gtk_label_get_text(GTK_LABEL(HistoryMessage));
}

// Must keep the line format and the step of two spaces of CollectShown, or equal findings would
// compare as different.
std::string HistoryTest::Outline(const std::vector<history::Finding>& rows, int indent) {
  std::string out;
  for (const history::Finding& row : rows) {
    out += std::string(indent, ' ') + row.name + "|" + row.status + "\n";
    out += Outline(row.nested, indent + 2);
  }
  return out;
}

namespace {

// Made by AnswerQuestion and handed to the timer, which frees it once it has answered. A null text
// means the caller does not want the wording.
struct Question {
  gint response;
  std::string* text;
};

gboolean AnswerWhenAsked(gpointer data) {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* asked = nullptr;
  for (GList* l = toplevels; l; l = l->next) {
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      asked = GTK_WIDGET(l->data);
  }
  g_list_free(toplevels);
  // TRUE keeps the timer, so it looks again at the next tick. The question is not yet owned here
  // and survives for that call.
  if (!asked) return TRUE;
  std::unique_ptr<Question> question(static_cast<Question*>(data));
  if (question->text) {
    gchar* text = nullptr;
    g_object_get(asked, "text", &text, nullptr);
    *question->text = text ? text : "";
    g_free(text);
  }
  // Comes last, since the response may end the dialog; its text has been copied by then. FALSE
  // then removes the timer, so one call answers one question.
  gtk_dialog_response(GTK_DIALOG(asked), question->response);
  return FALSE;
}

}  // namespace

void AnswerQuestion(gint response, std::string* text) {
  // The timer also fires inside the nested loop of a modal dialog, when the code that opened it is
  // still waiting.
  g_timeout_add(20, AnswerWhenAsked, new Question{response, text});
}

std::vector<std::vector<std::string>> CsvRowsByPython(const std::string& path) {
  // Each field as the hex digits of its UTF-8, so that any text comes back
  // through the pipe unchanged.
  const char* argv[] = {
      "/usr/bin/python3", "-c",
      "import csv, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8', errors='strict') as f:\n"
      "    for row in csv.reader(f, strict=True):\n"
      "        print(' '.join(field.encode('utf-8').hex() or '-' for field in row))\n",
      path.c_str(), nullptr};
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  std::vector<std::vector<std::string>> rows;
  // Fails only when python3 cannot be started; the outputs are then not set and the result is
  // empty.
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                    &out, &err, &status, &error)) {
    ADD_FAILURE() << "python3: " << error->message;
    g_error_free(error);
    return rows;
  }
  // A file that is not strict UTF-8 or not well-formed CSV ends the script with an error, and its
  // message is shown here.
  EXPECT_EQ(status, 0) << err;
  for (const std::string& line : testsupport::SplitLines(out ? out : "")) {
    std::vector<std::string> row;
    std::size_t at = 0;
    // The line "52 - 30" gives "R", an empty field and "0". The dash is no hex digit, so it can
    // stand for an empty field without being mistaken for text.
    while (at <= line.size()) {
      const std::size_t space = line.find(' ', at);
      const std::string field =
          line.substr(at, space == std::string::npos ? std::string::npos : space - at);
      row.push_back(field == "-" ? std::string() : Unhex(field));
      if (space == std::string::npos) break;
      at = space + 1;
    }
    rows.push_back(row);
  }
  g_free(out);
  g_free(err);
  return rows;
}

}  // namespace historytest

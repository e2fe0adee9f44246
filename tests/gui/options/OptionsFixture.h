// What the options dialogs' GUI tests share: a temporary HOME with fresh
// settings, the interface files of the source tree, the dialogs opened as
// the program opens them, and answers to the modal choosers.
#pragma once

#include <glade/glade.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "tests/gui/GuiTestSupport.h"
#include "tests/support/Files.h"

namespace optionstest {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// A shell script `name` in `dir` that appends every argument it gets, one
// per line, to `record`, then runs `tail` (more shell). Returns its path.
std::string RecordingScript(const std::string& dir, const std::string& name,
                            const std::string& record, const std::string& tail = "");
// The lines of `name`.
std::vector<std::string> Lines(const std::string& name);

// The widget `name` of the interface tree that `any` belongs to.
GtkWidget* WidgetOf(GtkWidget* any, const char* name);
// The open toplevel window named `name` in its interface file, or null.
GtkWidget* OpenWindow(const char* name);

using guitest::Active;
using guitest::AnswerChooser;
using guitest::EntryText;
// Answers the next text dialog with `text` (through Apply).
void AnswerText(const std::string& text);

// The texts of column `column` of a list model, in row order.
inline std::vector<std::string> Column(GtkTreeModel* model, int column) {
  return guitest::ColumnTexts(model, column);
}
// Selects row `row` of `view`.
void SelectRow(GtkWidget* view, int row);

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The options dialog opened through its handler, and one of its widgets.
  GtkWidget* OpenOptions();
  GtkWidget* Options(const char* name);
  // The same for the advanced dialog.
  GtkWidget* OpenAdvanced();
  GtkWidget* Advanced(const char* name);

  void Click(GtkWidget* button);
  void SetActive(GtkWidget* toggle, bool active);
  void Type(GtkWidget* entry, const std::string& text);
  // Runs a handler that opens a modal chooser; the answer must be set up.
  void ClickAndAnswer(GtkWidget* button, const std::string& path);
  void ShowPage(const char* notebook, int page);

  TempDir home_;
};

}  // namespace optionstest

// The main window with the stand-in scanner, as the scan tests have it,
// and the history of the test's home: its records, the History window's
// lists, and the export read back as another program reads it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/RunRecord.h"
#include "tests/gui/scan/ScanWindow.h"

namespace historytest {

class HistoryTest : public scantest::ScanWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The history's folder in the test's home.
  std::string HistoryFolder() const;
  // The runs recorded, newest first, with their findings.
  std::vector<history::RunRecord> Runs();
  // The file names of the history's runs, newest first.
  std::vector<std::string> RunIds();

  // Activates a menu item of the main window, as a click does.
  void Activate(const char* item);
  // File > History…, and the window it opens.
  GtkWidget* OpenHistory();
  // The texts of every row of the History window's run list, column by
  // column (the run's id left out).
  std::vector<std::vector<std::string>> RunListRows();
  // The findings shown: "name|status" lines, nested ones indented.
  std::string FindingsShown();
  // Selects the run list's row `index` as a click does.
  void SelectRun(int index);
  std::string HistoryMessageText();

  // The outline of findings as FindingsShown writes it.
  static std::string Outline(const std::vector<history::Finding>& rows, int indent = 0);
};

// Answers the next question (a message dialog) with `response`; its text
// goes to `*text` when given, which must outlive the answer.
void AnswerQuestion(gint response, std::string* text = nullptr);

// The rows of the CSV file `path` as Python's csv module reads them.
std::vector<std::vector<std::string>> CsvRowsByPython(const std::string& path);

}  // namespace historytest

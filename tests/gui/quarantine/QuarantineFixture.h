// What the quarantine's window tests share: the main window with real
// scans (the scan window fixture), the user's quarantine in the test's
// HOME, the progress window shown at once, and helpers to read and answer
// the dialogs that the actions open.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "quarantine/Store.h"
#include "tests/gui/scan/ScanWindow.h"

namespace qguitest {

using scantest::Row;

// Every label's text inside a dialog (the question and its details), in
// the order they are laid out, one per line.
std::string DialogText(GtkWidget* dialog);
// The labels of a dialog's buttons as shown (mnemonics taken out), left
// to right.
std::vector<std::string> ButtonLabels(GtkWidget* dialog);
// The dialog's button showing `label`; null when there is none.
GtkWidget* Button(GtkWidget* dialog, const std::string& label);
// The visible top-level window titled `title`; null when there is none.
GtkWidget* WindowTitled(const std::string& title);

// What a modal dialog said, and how it was answered.
struct Seen {
  bool shown = false;
  std::string text;
  std::vector<std::string> buttons;
  std::string defaultButton;
};
// Answers the next modal dialog by clicking its button `label`, keeping
// what it said in `seen`.
void ClickInNextDialog(const std::string& label, Seen* seen = nullptr);

// While it lives, every modal dialog that shows fails the test and is
// cancelled: for actions that must not ask.
class NoDialogExpected {
 public:
  NoDialogExpected();
  ~NoDialogExpected();
  NoDialogExpected(const NoDialogExpected&) = delete;
  NoDialogExpected& operator=(const NoDialogExpected&) = delete;

 private:
  guint source_;
};

// The file `path` is at its place with these bytes and this mode.
void ExpectFile(const std::string& path, const std::string& bytes, mode_t mode);

class QuarantineTest : public scantest::ScanWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Scans a tree of three findings: a.com, b.com and the archive c.zip
  // with a member; their rows unticked.
  void ThreeRows();
  // Scans `targets` to its end, quietly.
  void Scan(const std::vector<std::string>& targets);
  // The folder the program's quarantine uses in this test's HOME.
  std::string Folder() const;
  // The user's store as the program opened it; null (and a failure) when
  // it cannot be opened.
  quarantine::Store* Store();
  // The store's entries' paths, sorted.
  std::vector<std::string> QuarantinedPaths();

  void PressQuarantine();
  void PressDelete();
  // The results' rows as "x|name|status" lines ("-|" when unticked).
  std::string Rows();
};

}  // namespace qguitest

// What the shell's and the target list's GUI tests share: a temporary HOME
// with a fresh main configuration, the interface files and icons of the
// source tree, the main window loaded as the program loads it, and the
// tolerance of handlers whose owners have not delivered them yet.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "filetypes/FileType.h"
#include "filetypes/StockIcon.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/Files.h"
#include "widgets/Shell.h"

class ConfHolder;

namespace apptest {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// While it lives, warnings and criticals whose text matches `pattern` are
// not fatal; they are counted and their texts kept.
class ExpectLog {
 public:
  explicit ExpectLog(const std::string& pattern);
  ~ExpectLog();
  ExpectLog(const ExpectLog&) = delete;
  ExpectLog& operator=(const ExpectLog&) = delete;
  int count() const { return count_; }
  // Counts `message` when it matches.
  bool Matches(const char* message);
  ExpectLog* previous() const { return previous_; }

 private:
  std::regex pattern_;
  int count_ = 0;
  ExpectLog* previous_;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Whether the fixture makes the icon factory and the file-type table
  // (tests that run the whole program let it make its own).
  virtual bool MakesIcons() const { return true; }

  // Loads the main window from the source tree as main() does.
  GladeXML* LoadMainWindow();
  GtkWidget* Widget(const char* name);
  // The user settings file of the temporary HOME.
  std::string SettingsFile() const;
  // Writes a settings file with the catalogue defaults changed by `edit`.
  void WriteSettings(const std::function<void(ConfHolder&)>& edit);

  std::unique_ptr<TempDir> home_;
  std::unique_ptr<VtGladeInit> main_window_;
  std::unique_ptr<VtIconFactory> factory_;
  std::unique_ptr<VtFileTypeInit> types_;
  std::unique_ptr<ExpectLog> tolerance_;
  std::string saved_home_;
  bool had_home_ = false;
};

using guitest::AnswerChooser;
using guitest::ColumnTexts;

}  // namespace apptest

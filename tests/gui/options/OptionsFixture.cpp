/*
 * Drives the options and advanced dialogs through the program's own handlers and finds their
 * widgets by name in the glade tree of the open window. Before each test, HOME is pointed at a
 * temporary folder and only then are the global settings holders replaced; afterwards, windows
 * left open are destroyed. An answer to a modal dialog has to be arranged before the click that
 * opens it. GLib's user folders are fixed once, before the first test.
 */
#include "OptionsFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "config/ConfHolder.h"
#include "options/AdvancedDialog.h"
#include "options/OptionsDialog.h"
#include "tests/gui/GuiTestSupport.h"

namespace optionstest {

// The arguments are collected in a .part file that is then renamed, so `record` never appears half
// written. Without arguments there is no .part, the mv fails and an empty record is made instead.
// The paths stand in single quotes and must not contain one.
std::string RecordingScript(const std::string& dir, const std::string& name,
                            const std::string& record, const std::string& tail) {
  const std::string path = dir + "/" + name;
  WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record +
                      ".part'; done\nmv '" + record + ".part' '" + record +
                      "' 2>/dev/null || : > '" + record + "'\n" + tail + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

std::vector<std::string> Lines(const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(name));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Null for a closed dialog or an unknown name, so callers can pass a window that may be gone.
GtkWidget* WidgetOf(GtkWidget* any, const char* name) {
  GladeXML* xml = any ? glade_get_widget_tree(any) : nullptr;
  return xml ? glade_xml_get_widget(xml, name) : nullptr;
}

// Hidden windows are skipped, and the last match wins. Only the list is freed, since the windows
// in it are borrowed.
GtkWidget* OpenWindow(const char* name) {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (gtk_widget_get_visible(w) && glade_get_widget_name(w) &&
        std::string(glade_get_widget_name(w)) == name) {
      found = w;
    }
  }
  g_list_free(toplevels);
  return found;
}

void AnswerText(const std::string& text) {
  // The text is captured by value because the answer runs after this function has returned.
  guitest::AnswerNextDialog([text](GtkDialog* dialog) {
    gtk_entry_set_text(GTK_ENTRY(WidgetOf(GTK_WIDGET(dialog), "TextEntry")), text.c_str());
    gtk_button_clicked(GTK_BUTTON(WidgetOf(GTK_WIDGET(dialog), "ApplyButton")));
  });
}

void SelectRow(GtkWidget* view, int row) {
  // The -1 ends the list of indices. The selection does not take over the path, so it is freed
  // below.
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), path);
  gtk_tree_path_free(path);
}

namespace {

// GLib takes the user's data and configuration folders once per process;
// the file choosers keep their recently used files and their own settings
// there. Give them folders that outlive every test's own HOME, with the
// choosers' settings folder made already (GTK leaks a name when it has to
// make it itself).
class UserDataFolder : public ::testing::Environment {
 public:
  // The variables must be set before the two g_get calls, which make GLib remember the folders for
  // the rest of the process.
  void SetUp() override {
    dir_ = std::make_unique<TempDir>();
    const std::string data = dir_->path() + "/data";
    const std::string config = dir_->path() + "/config";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(config + "/gtk-2.0");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    g_get_user_data_dir();
    g_get_user_config_dir();
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<TempDir> dir_;
};

// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it.
const auto* const kUserDataFolder = ::testing::AddGlobalTestEnvironment(new UserDataFolder);

}  // namespace

void DialogTest::SetUp() {
  // Stops here when no folder could be made, so HOME is never set to an empty path.
  ASSERT_FALSE(home_.path().empty());
  setenv("HOME", home_.path().c_str(), 1);
  guitest::ChangeInstallation(
      [&](Installation& i) { i.gladeDir = std::string(VT_SOURCE_DATA_DIR) + "/glade"; });
  // Fresh settings under the temporary HOME for every test.
  getMainConf() = ConfHolder();
  getAdvancedConf() = ConfHolder();
  OptionsConf = ConfHolder();
  // A name left pending by an earlier test would make the next Apply write a file.
  SaveSetting.reset();
}

void DialogTest::TearDown() {
  if (GtkWidget* w = AdvancedDialogWindow()) gtk_widget_destroy(w);
  if (GtkWidget* w = OptionsDialogWindow()) gtk_widget_destroy(w);
  // Several notices with one name may be open, and OpenWindow finds one at a time.
  for (const char* notice : {"SendingFile", "NotFile"}) {
    while (GtkWidget* w = OpenWindow(notice)) gtk_widget_destroy(w);
  }
  guitest::Drain();
  SaveSetting.reset();
}

GtkWidget* DialogTest::OpenOptions() {
  on_OptionButton_clicked(nullptr, nullptr);
  guitest::Drain();
  return OptionsDialogWindow();
}

GtkWidget* DialogTest::Options(const char* name) {
  return WidgetOf(OptionsDialogWindow(), name);
}

GtkWidget* DialogTest::OpenAdvanced() {
  on_AdvancedOpt_activate(nullptr, nullptr);
  guitest::Drain();
  return AdvancedDialogWindow();
}

GtkWidget* DialogTest::Advanced(const char* name) {
  return WidgetOf(AdvancedDialogWindow(), name);
}

void DialogTest::Click(GtkWidget* button) {
  gtk_button_clicked(GTK_BUTTON(button));
  guitest::Drain();
}

void DialogTest::SetActive(GtkWidget* toggle, bool active) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), active);
  guitest::Drain();
}

void DialogTest::Type(GtkWidget* entry, const std::string& text) {
  gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
  guitest::Drain();
}

void DialogTest::ClickAndAnswer(GtkWidget* button, const std::string& path) {
  AnswerChooser(path);
  Click(button);
}

void DialogTest::ShowPage(const char* notebook, int page) {
  GtkWidget* nb = OptionsDialogWindow() ? Options(notebook) : nullptr;
  // Falls back to the advanced dialog when the options dialog is closed or has no notebook of that
  // name.
  if (!nb) nb = Advanced(notebook);
  gtk_notebook_set_current_page(GTK_NOTEBOOK(nb), page);
  guitest::Drain();
}

}  // namespace optionstest

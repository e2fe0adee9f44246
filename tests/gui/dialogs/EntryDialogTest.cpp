// The handler for buttons that fill an entry with a chosen file, wired by
// an interface description the way the options windows wire it.
#include <glade/glade.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "config/InstallPaths.h"
#include "dialogs/Dialogs.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/dialogs/DialogTestSupport.h"

namespace {

using dialogstest::ChooserFile;
using dialogstest::ClickResponse;
using dialogstest::TempDir;
using dialogstest::WhenReady;

// The object attribute makes libglade connect the signal swapped, so the handler gets PathEntry as
// its first argument instead of the button. That matches the direct calls
// on_EntryDialog_clicked(entry_) in the tests. The window itself has no visible property and stays
// hidden until SetUp shows it.
const char kWindow[] = R"(<?xml version="1.0" standalone="no"?>
<glade-interface>
<widget class="GtkWindow" id="PathWindow">
  <child>
    <widget class="GtkHBox" id="PathBox">
      <property name="visible">True</property>
      <child>
        <widget class="GtkEntry" id="PathEntry">
          <property name="visible">True</property>
          <property name="text">/previous/path</property>
        </widget>
      </child>
      <child>
        <widget class="GtkButton" id="BrowseButton">
          <property name="visible">True</property>
          <property name="label">Browse...</property>
          <signal name="clicked" handler="on_EntryDialog_clicked" object="PathEntry"/>
        </widget>
      </child>
    </widget>
  </child>
</widget>
</glade-interface>
)";

class EntryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::ChangeInstallation([&](Installation& i) { i.gladeDir = VT_SOURCE_DATA_DIR "/glade"; });
    // The size leaves out the literal's closing NUL, so the parser gets only the XML text.
    xml_ = glade_xml_new_from_buffer(kWindow, sizeof kWindow - 1, nullptr, nullptr);
    ASSERT_NE(xml_, nullptr);
    // The handler's name is looked up at run time among the symbols the program exports. If it is
    // not found there, libglade only warns and a click does nothing.
    glade_xml_signal_autoconnect(xml_);
    window_ = glade_xml_get_widget(xml_, "PathWindow");
    entry_ = GTK_ENTRY(glade_xml_get_widget(xml_, "PathEntry"));
    button_ = GTK_BUTTON(glade_xml_get_widget(xml_, "BrowseButton"));
    gtk_widget_show(window_);
    file_ = dir_.File("virus.avc");
  }
  void TearDown() override {
    // GTK itself holds a toplevel window, so releasing the GladeXML alone would leave it open.
    gtk_widget_destroy(window_);
    g_object_unref(xml_);
    guitest::Drain();
  }

  // In the chooser, selects `file_` and presses `response`.
  void Answer(gint response) {
    const std::string file = file_;
    WhenReady(
        [file](GtkDialog* d) {
          // A selection may take effect later, so a call that finds another file selects it and
          // reports not ready. The response is meant for a chooser that already reads the name
          // back.
          if (ChooserFile(d) == file) return true;
          gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(d), file.c_str());
          return false;
        },
        [response](GtkDialog* d) { ClickResponse(d, response); });
  }

  GladeXML* xml_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkEntry* entry_ = nullptr;
  GtkButton* button_ = nullptr;
  TempDir dir_;
  std::string file_;
};

TEST_F(EntryDialogTest, TheButtonPutsTheChosenFileIntoItsEntry) {
  Answer(GTK_RESPONSE_OK);
  gtk_button_clicked(button_);
  EXPECT_STREQ(gtk_entry_get_text(entry_), file_.c_str());
}

TEST_F(EntryDialogTest, CancellingLeavesTheEntryAsItWas) {
  Answer(GTK_RESPONSE_CANCEL);
  gtk_button_clicked(button_);
  EXPECT_STREQ(gtk_entry_get_text(entry_), "/previous/path");
}

TEST_F(EntryDialogTest, ReturnsZeroForAChoiceAndMinusOneOtherwise) {
  Answer(GTK_RESPONSE_OK);
  EXPECT_EQ(on_EntryDialog_clicked(entry_), 0);
  EXPECT_STREQ(gtk_entry_get_text(entry_), file_.c_str());
  // Takes out the path the first half put in, so that the last check shows what the cancelled call
  // did.
  gtk_entry_set_text(entry_, "/previous/path");
  Answer(GTK_RESPONSE_CANCEL);
  EXPECT_EQ(on_EntryDialog_clicked(entry_), -1);
  EXPECT_STREQ(gtk_entry_get_text(entry_), "/previous/path");
}

TEST_F(EntryDialogTest, TheChooserStartsBesideTheWorkingDirectory) {
  // The working directory is offered as the name, so the chooser shows the
  // folder that holds it (whether or not it exists on this machine).
  std::string work = paths::WorkDir;
  while (work.size() > 1 && work.back() == '/') work.pop_back();
  std::string parent = work.substr(0, work.rfind('/'));
  // A directory right under the root, such as /work, has its last slash at position 0, which
  // leaves an empty parent; /srv/work/ gives /srv.
  if (parent.empty()) parent = "/";
  // The folder check is the ready condition for pressing Cancel. The -1 below would not prove the
  // folder, as a cancelled chooser returns it wherever it started.
  WhenReady([parent](GtkDialog* d) { return dialogstest::ChooserFolder(d) == parent; },
            [](GtkDialog* d) { ClickResponse(d, GTK_RESPONSE_CANCEL); });
  EXPECT_EQ(on_EntryDialog_clicked(entry_), -1);
}

}  // namespace

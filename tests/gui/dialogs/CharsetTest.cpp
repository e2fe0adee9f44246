// Text and names cross between the widgets' UTF-8 and the file system's
// encoding. This binary runs with a Latin-1 file system so that the two
// differ.
#include <glade/glade.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "dialogs/Dialogs.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/dialogs/DialogTestSupport.h"

namespace {

// GLib reads this once, on first use: set it before anything starts.
const bool kLatin1 = setenv("G_FILENAME_ENCODING", "ISO-8859-1", 1) == 0;

using dialogstest::ChooserFile;
using dialogstest::ClickResponse;
using dialogstest::FindEntry;
using dialogstest::TempDir;
using dialogstest::WhenReady;

struct GFree {
  void operator()(char* text) const { g_free(text); }
};
using Answer = std::unique_ptr<char, GFree>;

class CharsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kLatin1);
    guitest::ChangeInstallation([&](Installation& i) { i.gladeDir = VT_SOURCE_DATA_DIR "/glade"; });
  }
};

void ApplyText(const std::string& utf8) {
  WhenReady([](GtkDialog* d) { return FindEntry(GTK_WIDGET(d)) != nullptr; },
            [utf8](GtkDialog* d) {
              gtk_entry_set_text(FindEntry(GTK_WIDGET(d)), utf8.c_str());
              ClickResponse(d, GTK_RESPONSE_APPLY);
            });
}

TEST_F(CharsetTest, AppliedTextComesBackInTheFileSystemsEncoding) {
  ApplyText("caf\xC3\xA9*.txt");  // "café*.txt" in UTF-8
  Answer answer(TextDialog());
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer.get(), "caf\xE9*.txt");
}

TEST_F(CharsetTest, TextWithoutAFormInTheFileSystemsEncodingIsNoAnswer) {
  ApplyText("\xE2\x82\xAC*.txt");  // the euro sign has no Latin-1 form
  EXPECT_EQ(TextDialog(), nullptr);
}

TEST_F(CharsetTest, AChosenNameIsShownInTheEntryAsText) {
  TempDir dir;
  const std::string name = dir.File("caf\xE9.avc");  // Latin-1 on disk
  GtkWidget* entry = gtk_entry_new();
  g_object_ref_sink(entry);
  WhenReady(
      [name](GtkDialog* d) {
        if (ChooserFile(d) == name) return true;
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(d), name.c_str());
        return false;
      },
      [](GtkDialog* d) { ClickResponse(d, GTK_RESPONSE_OK); });
  EXPECT_EQ(on_EntryDialog_clicked(GTK_ENTRY(entry)), 0);
  EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(entry))), dir.path() + "/caf\xC3\xA9.avc");
  g_object_unref(entry);
}

}  // namespace

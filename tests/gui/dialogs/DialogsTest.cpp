// The file choosers and the text dialog, loaded from the real interface
// files and answered while they run: OK, Cancel and the window manager's
// close, and the entry-filling handler.
#include <glade/glade.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "dialogs/Dialogs.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/dialogs/DialogTestSupport.h"

namespace {

using dialogstest::ChooserFile;
using dialogstest::ChooserFolder;
using dialogstest::ClickResponse;
using dialogstest::CloseWindow;
using dialogstest::FindEntry;
using dialogstest::TempDir;
using dialogstest::WhenReady;

struct GFree {
  void operator()(char* text) const { g_free(text); }
};
using Answer = std::unique_ptr<char, GFree>;

std::string Text(const Answer& answer) {
  return answer ? answer.get() : "<null>";
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::ChangeInstallation([&](Installation& i) { i.gladeDir = VT_SOURCE_DATA_DIR "/glade"; });
    a_ = dir_.File("a.txt");
    b_ = dir_.File("b.txt");
  }
  void TearDown() override { guitest::Drain(); }

  // Waits until the chooser shows `file`, then presses `response`.
  static void Choose(const std::string& file, gint response) {
    WhenReady([file](GtkDialog* d) { return ChooserFile(d) == file; },
              [response](GtkDialog* d) { ClickResponse(d, response); });
  }
  // Selects `file` in the chooser, and once it is selected presses OK.
  static void Select(const std::string& file) {
    WhenReady(
        [file](GtkDialog* d) {
          if (ChooserFile(d) == file) return true;
          gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(d), file.c_str());
          return false;
        },
        [](GtkDialog* d) { ClickResponse(d, GTK_RESPONSE_OK); });
  }

  TempDir dir_;
  std::string a_, b_;
};

TEST_F(DialogsTest, OpenFileStartsAtTheInitialNameAndReturnsItOnOk) {
  const std::string folder = dir_.path();
  WhenReady([&](GtkDialog* d) { return ChooserFile(d) == a_ && ChooserFolder(d) == folder; },
            [](GtkDialog* d) { ClickResponse(d, GTK_RESPONSE_OK); });
  Answer answer(OpenFile(a_));
  EXPECT_EQ(Text(answer), a_);
}

TEST_F(DialogsTest, OpenFileReturnsWhatTheUserChose) {
  Select(b_);
  Answer answer(OpenFile(a_));
  EXPECT_EQ(Text(answer), b_);
}

TEST_F(DialogsTest, CancelAfterAnEarlierChoiceGivesNothing) {
  Choose(a_, GTK_RESPONSE_OK);
  Answer first(OpenFile(a_));
  ASSERT_EQ(Text(first), a_);
  Choose(a_, GTK_RESPONSE_CANCEL);
  EXPECT_EQ(OpenFile(a_), nullptr);
}

TEST_F(DialogsTest, ClosingTheChooserGivesNothing) {
  Choose(a_, GTK_RESPONSE_OK);
  Answer first(OpenFile(a_));
  ASSERT_EQ(Text(first), a_);
  WhenReady([&](GtkDialog* d) { return ChooserFile(d) == a_; }, CloseWindow);
  EXPECT_EQ(OpenFile(a_), nullptr);
}

TEST_F(DialogsTest, OkOnAFolderOpensItAndAClosedWindowThenGivesNothing) {
  const std::string folder = dir_.Folder("sub");
  dir_.File("sub/inner.txt");
  bool pressed = false;
  WhenReady(
      [&](GtkDialog* d) {
        if (!pressed) {
          if (ChooserFile(d) != folder) return false;
          // OK on a folder goes into it instead of ending the run.
          ClickResponse(d, GTK_RESPONSE_OK);
          pressed = true;
        }
        return ChooserFolder(d) == folder;
      },
      CloseWindow);
  EXPECT_EQ(OpenFile(folder), nullptr);
  EXPECT_TRUE(pressed);
}

// A folder is a choice of its own: Select Folder gives the selected folder,
// or the folder shown when a file or nothing is selected.
TEST_F(DialogsTest, SelectFolderGivesTheSelectedOrTheShownFolder) {
  const std::string sub = dir_.Folder("sub");
  dir_.File("sub/inner.txt");
  Choose(sub, 1);
  EXPECT_EQ(Text(Answer(OpenFile(sub))), sub);
  // A file selected: the folder it is in.
  Choose(a_, 1);
  EXPECT_EQ(Text(Answer(OpenFile(a_))), dir_.path());
  // Cancel after it is still no choice.
  WhenReady([&](GtkDialog* d) { return ChooserFile(d) == a_; },
            [](GtkDialog* d) {
              on_SelectFolderButton_clicked(GTK_FILE_CHOOSER(d));
              ClickResponse(d, GTK_RESPONSE_CANCEL);
            });
  EXPECT_EQ(Text(Answer(OpenFile(a_))), "<null>");
}

// The OK handler keeps a name whenever OK is pressed, also when the chooser
// then refuses to end the run (a typed folder name, for instance). A run
// that ends with Cancel after that is still no choice.
TEST_F(DialogsTest, CancelAfterARefusedOkGivesNothing) {
  WhenReady([&](GtkDialog* d) { return ChooserFile(d) == a_; },
            [](GtkDialog* d) {
              on_OKButton_clicked(GTK_FILE_CHOOSER(d));
              ClickResponse(d, GTK_RESPONSE_CANCEL);
            });
  EXPECT_EQ(Text(Answer(OpenFile(a_))), "<null>");
}

TEST_F(DialogsTest, SaveFileReturnsTheTypedName) {
  const std::string wanted = dir_.path() + "/new.ini";
  WhenReady(
      [&](GtkDialog* d) {
        if (ChooserFolder(d) != dir_.path()) return false;
        if (ChooserFile(d) == wanted) return true;
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), "new.ini");
        return false;
      },
      [](GtkDialog* d) { ClickResponse(d, GTK_RESPONSE_OK); });
  Answer answer(SaveFile(a_));
  EXPECT_EQ(Text(answer), wanted);
}

TEST_F(DialogsTest, SaveFileOffersTheInitialName) {
  // The settings file's own name is offered, so OK alone saves over it.
  Choose(a_, GTK_RESPONSE_OK);
  Answer answer(SaveFile(a_));
  EXPECT_EQ(Text(answer), a_);
}

TEST_F(DialogsTest, SaveFileCancelledOrClosedGivesNothing) {
  Choose(a_, GTK_RESPONSE_OK);
  Answer first(SaveFile(a_));
  ASSERT_EQ(Text(first), a_);
  Choose(a_, GTK_RESPONSE_CANCEL);
  EXPECT_EQ(SaveFile(a_), nullptr);
  WhenReady([&](GtkDialog* d) { return ChooserFile(d) == a_; }, CloseWindow);
  EXPECT_EQ(SaveFile(a_), nullptr);
}

TEST_F(DialogsTest, AnEmptyInitialNameStillOpensTheChooser) {
  Select(b_);
  Answer answer(OpenFile(""));
  EXPECT_EQ(Text(answer), b_);
}

TEST_F(DialogsTest, OkHandlerWithoutAChooserKeepsNoName) {
  EXPECT_EQ(on_OKButton_clicked(nullptr), 0);
}

// Types `text` into the dialog's entry, then does `then`.
void TypeThen(const std::string& text, std::function<void(GtkDialog*)> then) {
  WhenReady([](GtkDialog* d) { return FindEntry(GTK_WIDGET(d)) != nullptr; },
            [text, then](GtkDialog* d) {
              gtk_entry_set_text(FindEntry(GTK_WIDGET(d)), text.c_str());
              then(d);
            });
}

TEST_F(DialogsTest, TextDialogReturnsTheAppliedText) {
  TypeThen("*.exe", [](GtkDialog* d) { ClickResponse(d, GTK_RESPONSE_APPLY); });
  Answer answer(TextDialog());
  EXPECT_EQ(Text(answer), "*.exe");
}

TEST_F(DialogsTest, EnterInTheTextEntryApplies) {
  TypeThen("*.scr",
           [](GtkDialog* d) { gtk_widget_activate(GTK_WIDGET(FindEntry(GTK_WIDGET(d)))); });
  Answer answer(TextDialog());
  EXPECT_EQ(Text(answer), "*.scr");
}

TEST_F(DialogsTest, TextDialogCancelledOrClosedGivesNothing) {
  TypeThen("*.com", [](GtkDialog* d) { ClickResponse(d, GTK_RESPONSE_CANCEL); });
  EXPECT_EQ(TextDialog(), nullptr);
  // Text typed and even applied once is dropped when the window is closed.
  TypeThen("*.bat", [](GtkDialog* d) {
    on_ApplyButton_clicked(FindEntry(GTK_WIDGET(d)));
    CloseWindow(d);
  });
  EXPECT_EQ(TextDialog(), nullptr);
}

TEST_F(DialogsTest, AnEmptyAppliedTextIsAnEmptyAnswer) {
  TypeThen("", [](GtkDialog* d) { ClickResponse(d, GTK_RESPONSE_APPLY); });
  Answer answer(TextDialog());
  EXPECT_EQ(Text(answer), "");
}

TEST_F(DialogsTest, EveryDialogTracesItsDestructionThroughItsInterfaceFile) {
  ::testing::internal::CaptureStdout();
  TypeThen("x", [](GtkDialog* d) { ClickResponse(d, GTK_RESPONSE_CANCEL); });
  EXPECT_EQ(TextDialog(), nullptr);
  Choose(a_, GTK_RESPONSE_CANCEL);
  EXPECT_EQ(OpenFile(a_), nullptr);
  Choose(a_, GTK_RESPONSE_CANCEL);
  EXPECT_EQ(SaveFile(a_), nullptr);
  const std::string out = ::testing::internal::GetCapturedStdout();
  int traces = 0;
  for (size_t at = out.find("on_dialog_destroy="); at != std::string::npos;
       at = out.find("on_dialog_destroy=", at + 1))
    ++traces;
  EXPECT_EQ(traces, 3) << out;
}

TEST(DialogHandlers, DestroyTraceNamesTheWidgetAndHidesIt) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);
  char expected[64];
  g_snprintf(expected, sizeof expected, "on_dialog_destroy=%" G_GINTPTR_MODIFIER "X\n",
             reinterpret_cast<guintptr>(window));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(on_dialog_destroy(window), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
  EXPECT_FALSE(gtk_widget_get_visible(window));
  gtk_widget_destroy(window);
}

TEST(DialogHandlers, LogButtonWritesAnEmptyLine) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(on_LogButton_clicked(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n");
}

TEST(DialogFiles, TheTextEntryHasAnAccessibleName) {
  GladeXML* xml = glade_xml_new(VT_SOURCE_DATA_DIR "/glade/TextDialog.glade", nullptr, nullptr);
  ASSERT_NE(xml, nullptr);
  GtkWidget* entry = glade_xml_get_widget(xml, "TextEntry");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(entry)), "Text");
  gtk_widget_destroy(glade_xml_get_widget(xml, "TextDialog"));
  g_object_unref(xml);
}

TEST(DialogFiles, AMissingInterfaceFileGivesNoDialogAndNoAnswer) {
  guitest::ChangeInstallation([&](Installation& i) { i.gladeDir = "/nonexistent-vt-glade"; });
  // libglade reports the missing file; that is expected here.
  const GLogLevelFlags fatal =
      g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK));
  EXPECT_EQ(OpenFile("/tmp"), nullptr);
  EXPECT_EQ(SaveFile("/tmp"), nullptr);
  EXPECT_EQ(TextDialog(), nullptr);
  g_log_set_always_fatal(fatal);
  guitest::ChangeInstallation([&](Installation& i) { i.gladeDir = VT_SOURCE_DATA_DIR "/glade"; });
}

}  // namespace

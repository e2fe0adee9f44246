// The quarantine's window from the File menu: its entries with their
// original place (shown in the file-name encoding), detection, date and
// size, sortable; Restore with the exact bytes, mode and times, another
// name for a taken place, a refusal for a changed copy; Delete permanently
// after a question; one window at a time.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>

#include "quarantine/QuarantineWindow.h"
#include "results/ResultActions.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/quarantine/QuarantineFixture.h"

namespace qguitest {
namespace {

using testsupport::Exists;
using testsupport::ListDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A fixed moment with nanoseconds, far from now.
constexpr timespec kWhen{1262304000, 123456789};

// Drives the real window through its global widgets. Files enter the quarantine straight through
// the store, so most tests need no scan.
class QuarantineWindowTest : public QuarantineTest {
 protected:
  void TearDown() override {
    // A changed encoding would outlast this test in the environment and in GLib's cache, so it is
    // undone here.
    if (encoding_) FileNameEncoding(nullptr);
    QuarantineTest::TearDown();
  }

  // GLib reads G_FILENAME_ENCODING again only when the locale's charset
  // changes, so the locale is switched away and back.
  void FileNameEncoding(const char* charset) {
    if (charset)
      setenv("G_FILENAME_ENCODING", charset, 1);
    else
      unsetenv("G_FILENAME_ENCODING");
    encoding_ = charset != nullptr;
    const gchar** charsets = nullptr;
    // GLib notices a new charset only when it is asked, hence a query after each switch: the first
    // drops the cached answer, the second reads the variable again under UTF-8.
    std::setlocale(LC_ALL, "C");
    g_get_filename_charsets(&charsets);
    std::setlocale(LC_ALL, "C.UTF-8");
    g_get_filename_charsets(&charsets);
  }

  // A file at `name` in the tree with these bytes, mode and times, moved
  // into the quarantine; returns its path.
  std::string Quarantined(const std::string& name, const std::string& bytes, mode_t mode,
                          const std::string& detection) {
    const std::string path = tree_ / name;
    // These checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    // The times are set after the write, which would otherwise stamp the file with the present.
    EXPECT_TRUE(WriteFile(path, bytes));
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    const timespec times[2] = {kWhen, kWhen};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    quarantine::Store* store = Store();
    if (!store) return path;
    const quarantine::Result moved = store->Move(path, detection);
    EXPECT_TRUE(moved.ok()) << moved.message;
    return path;
  }

  // Also used with the window already open. A failed ASSERT ends this helper but not the test that
  // called it.
  void Open() {
    gtk_menu_item_activate(GTK_MENU_ITEM(Widget("QuarantineItem")));
    guitest::Drain();
    ASSERT_NE(QuarantineWindow, nullptr);
  }

  GtkTreeModel* Model() { return gtk_tree_view_get_model(GTK_TREE_VIEW(QuarantineView)); }
  std::vector<std::string> Column(int column) { return guitest::ColumnTexts(Model(), column); }
  std::string Label(GtkWidget* label) { return gtk_label_get_text(GTK_LABEL(label)); }
  void SelectAll() {
    gtk_tree_selection_select_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(QuarantineView)));
  }
  // Compares with the text on display, which is UTF-8, so a file name in another encoding must be
  // given as it is shown, not as its bytes on disk. The model hands out a copy of the text, freed
  // on each turn before the match is acted on.
  void SelectRowOf(const std::string& shownPath) {
    GtkTreeIter iter;
    for (gboolean more = gtk_tree_model_get_iter_first(Model(), &iter); more;
         more = gtk_tree_model_iter_next(Model(), &iter)) {
      gchar* text = nullptr;
      gtk_tree_model_get(Model(), &iter, quarantine::kColumnPath, &text, -1);
      const bool match = text && shownPath == text;
      g_free(text);
      if (match) {
        gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(QuarantineView)),
                                       &iter);
        return;
      }
    }
    ADD_FAILURE() << "no row " << shownPath;
  }
  // Takes the column's position in the view, not one of the model's kColumn numbers. Clicking the
  // same column again reverses its order.
  void SortBy(int viewColumn) {
    gtk_tree_view_column_clicked(
        gtk_tree_view_get_column(GTK_TREE_VIEW(QuarantineView), viewColumn));
  }
  // If the button's action asks something, the answer must be arranged before this call.
  void Press(GtkWidget* button) {
    gtk_button_clicked(GTK_BUTTON(button));
    guitest::Drain();
  }

  bool encoding_ = false;
};

TEST_F(QuarantineWindowTest, ListsEachEntrySortableWithTheTotal) {
  // Names are shown in the encoding the user's file names have.
  FileNameEncoding("ISO-8859-1");
  // Sizes whose texts sort otherwise than their numbers.
  Quarantined("small.txt", std::string(9, 's'), 0644, "infected with Vt.A");
  // The byte E9 is é in ISO-8859-1, so the window must show it as U+00E9. The dot after it ends
  // the hex escape.
  Quarantined("caf\xE9.com", std::string(300, 'c'), 0644, "probably infected with Vt.C");
  Quarantined("big.bin", std::string(5000, 'b'), 0644, "infected with Vt.B");
  Open();

  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(QuarantineWindow)), "Quarantine");
  // 9 + 300 + 5000 = 5309 bytes, shown as 5.3 kB with a kilobyte of 1000 bytes; with 1024 it would
  // read 5.2. A no-break space stands before the unit.
  EXPECT_EQ(Label(QuarantineTotal), "3 files, 5.3\u00a0kB in all");
  EXPECT_EQ(Label(QuarantineFolder), "Folder: " + Folder());
  SortBy(3);  // size, smallest first
  // Sorted as text, "9 bytes" would come last, after "300 bytes" and "5.0 kB"; here it comes
  // first.
  EXPECT_EQ(
      Column(quarantine::kColumnPath),
      (std::vector<std::string>{tree_ / "small.txt", tree_ / "caf\u00e9.com", tree_ / "big.bin"}));
  EXPECT_EQ(Column(quarantine::kColumnSize),
            (std::vector<std::string>{"9 bytes", "300 bytes", "5.0\u00a0kB"}));
  EXPECT_EQ(Column(quarantine::kColumnDetection),
            (std::vector<std::string>{"infected with Vt.A", "probably infected with Vt.C",
                                      "infected with Vt.B"}));
  // Only the shape is checked: a date with dashes, a blank, then eight digits or colons.
  for (const std::string& date : Column(quarantine::kColumnDate))
    EXPECT_THAT(date, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}"));
  SortBy(3);  // and the other way round
  EXPECT_EQ(
      Column(quarantine::kColumnPath),
      (std::vector<std::string>{tree_ / "big.bin", tree_ / "caf\u00e9.com", tree_ / "small.txt"}));
  SortBy(1);  // detection
  EXPECT_EQ(Column(quarantine::kColumnDetection),
            (std::vector<std::string>{"infected with Vt.A", "infected with Vt.B",
                                      "probably infected with Vt.C"}));
  SortBy(0);  // place
  // This is also the order of falling size, but the detection sort in between left small.txt
  // first, so it must come from this click.
  EXPECT_EQ(
      Column(quarantine::kColumnPath),
      (std::vector<std::string>{tree_ / "big.bin", tree_ / "caf\u00e9.com", tree_ / "small.txt"}));
  // Nothing selected, nothing to act on.
  EXPECT_FALSE(gtk_widget_get_sensitive(QuarantineRestoreButton));
  EXPECT_FALSE(gtk_widget_get_sensitive(QuarantineDeleteButton));
  SelectRowOf(tree_ / "big.bin");
  EXPECT_TRUE(gtk_widget_get_sensitive(QuarantineRestoreButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(QuarantineDeleteButton));
}

TEST_F(QuarantineWindowTest, OneWindowAtATimeThatFollowsTheQuarantineButton) {
  Open();
  // Kept to show that a second Open gives back the very same window instead of a new one.
  GtkWidget* first = QuarantineWindow;
  EXPECT_EQ(Label(QuarantineTotal), "The quarantine is empty.");
  Open();
  EXPECT_EQ(QuarantineWindow, first);
  EXPECT_EQ(WindowTitled("Quarantine"), first);

  // Files quarantined from the main window show up in the open window.
  Tree("file a.com \"a \" sig:Vt.Gui.Plain\n");
  Scan({tree_ / "a.com"});
  ToggleRow(0);
  PressQuarantine();
  // The window was not opened again since the press, so the row can only come from the window
  // refreshing itself.
  EXPECT_EQ(Column(quarantine::kColumnPath), std::vector<std::string>{tree_ / "a.com"});
  EXPECT_EQ(Column(quarantine::kColumnDetection),
            std::vector<std::string>{"infected with Vt.Gui.Plain"});

  gtk_button_clicked(GTK_BUTTON(Button(QuarantineWindow, "Close")));
  guitest::Drain();
  EXPECT_EQ(QuarantineWindow, nullptr);
  EXPECT_EQ(WindowTitled("Quarantine"), nullptr);
  // A new window has to fill itself from the store, which kept the entry while no window was open.
  Open();
  EXPECT_EQ(Column(quarantine::kColumnPath), std::vector<std::string>{tree_ / "a.com"});
}

TEST_F(QuarantineWindowTest, RestoreGivesBackTheBytesModeAndTimes) {
  // The length 13 is given because the text holds a zero byte, at which a plain string constructor
  // would stop: eleven characters up to the newline, then 0 and 0xff. With the run of r the file
  // has 300013 bytes.
  const std::string bytes = std::string("restore me\n\0\xff", 13) + std::string(300000, 'r');
  const std::string path = Quarantined("back.com", bytes, 0751, "infected with Vt.A");
  const std::string other = Quarantined("stays.com", "stays", 0600, "infected with Vt.B");
  ASSERT_FALSE(Exists(path));
  Open();
  SelectRowOf(path);
  Press(QuarantineRestoreButton);

  ExpectFile(path, bytes, 0751);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Seconds and nanoseconds are both compared, so a restore that rounds the time fails. The access
  // time is left out, as ExpectFile has just read the file.
  EXPECT_EQ(st.st_mtim.tv_sec, kWhen.tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, kWhen.tv_nsec);
  EXPECT_FALSE(Exists(other));
  EXPECT_EQ(Column(quarantine::kColumnPath), std::vector<std::string>{other});
  EXPECT_EQ(Label(QuarantineMessage), "\"" + path + "\" is back in its place.");
  // What remains is "stays", 5 bytes, and the count turns to the singular.
  EXPECT_EQ(Label(QuarantineTotal), "1 file, 5 bytes in all");
}

TEST_F(QuarantineWindowTest, ATakenPlaceIsNeverReplacedAndAnotherNameIsOffered) {
  const std::string path = Quarantined("taken.com", "the quarantined one", 0640, "Vt.A");
  // The move emptied this place, so the newcomer now stands exactly where the entry wants to
  // return.
  ASSERT_TRUE(WriteFile(path, "a newcomer"));
  Open();

  // Cancel: the entry stays, the newcomer too.
  Seen seen;
  ClickInNextDialog("Cancel", &seen);
  SelectRowOf(path);
  Press(QuarantineRestoreButton);
  ASSERT_TRUE(seen.shown);
  EXPECT_NE(seen.text.find("exists already and is not replaced"), std::string::npos) << seen.text;
  EXPECT_EQ(seen.defaultButton, "Restore as…");
  EXPECT_EQ(ReadFile(path), "a newcomer");
  EXPECT_EQ(Column(quarantine::kColumnPath), std::vector<std::string>{path});

  // Another name, chosen in the save chooser.
  const std::string chosen = tree_ / "chosen.com";
  // Two dialogs follow each other here: the click in the first leads to the chooser, so the
  // chooser's answer is arranged from inside the first one's callback.
  guitest::AnswerNextDialog([chosen](GtkDialog* dialog) {
    gtk_button_clicked(GTK_BUTTON(Button(GTK_WIDGET(dialog), "Restore as…")));
    guitest::AnswerChooser(chosen);
  });
  SelectRowOf(path);
  Press(QuarantineRestoreButton);
  // The bytes and the mode 0640 follow the entry to its new name, while the newcomer keeps the old
  // one.
  ExpectFile(chosen, "the quarantined one", 0640);
  EXPECT_EQ(ReadFile(path), "a newcomer");
  EXPECT_EQ(Column(quarantine::kColumnPath), std::vector<std::string>{});
  EXPECT_EQ(Label(QuarantineMessage), "\"" + chosen + "\" is back in its place.");
}

TEST_F(QuarantineWindowTest, AChangedCopyIsRefusedAndSaid) {
  const std::string path = Quarantined("tampered.com", "original bytes", 0644, "Vt.A");
  quarantine::Store* store = Store();
  ASSERT_NE(store, nullptr);
  // The stored copy lies in the folder under the entry's id. There is a single entry, so the first
  // is the right one.
  const std::string content = Folder() + "/" + store->List().at(0).id;
  ASSERT_EQ(chmod(content.c_str(), 0600), 0);
  // Both texts are 14 bytes long, so the size gives nothing away and only the content tells the
  // copies apart. The file is made writable just for this change.
  ASSERT_TRUE(WriteFile(content, "0riginal bytes"));
  ASSERT_EQ(chmod(content.c_str(), 0400), 0);
  Open();
  Seen seen;
  ClickInNextDialog("Close", &seen);
  SelectRowOf(path);
  Press(QuarantineRestoreButton);

  ASSERT_TRUE(seen.shown);
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the sentence.
  EXPECT_EQ(seen.text.rfind("The file is not restored.\n", 0), 0u) << seen.text;
  EXPECT_NE(seen.text.find(path), std::string::npos) << seen.text;
  EXPECT_FALSE(Exists(path));
  // A refusal must not lose the entry: it is still listed, and nothing was written to its old
  // place.
  EXPECT_EQ(Column(quarantine::kColumnPath), std::vector<std::string>{path});
}

TEST_F(QuarantineWindowTest, DeletePermanentlyAsksFirst) {
  Quarantined("one.com", "1", 0644, "Vt.A");
  Quarantined("two.com", "22", 0644, "Vt.B");
  Open();
  SelectAll();
  Seen seen;
  ClickInNextDialog("Cancel", &seen);
  Press(QuarantineDeleteButton);
  ASSERT_TRUE(seen.shown);
  // The whole text is compared; DialogText ends each label with a newline, so the question and the
  // warning are two labels.
  EXPECT_EQ(seen.text, "Delete 2 quarantined files permanently?\nThis cannot be undone.\n");
  EXPECT_EQ(seen.defaultButton, "Cancel");
  EXPECT_EQ(Column(quarantine::kColumnPath).size(), 2u);
  // The window and the store are checked separately, so rows that stay while the files are gone
  // would be noticed.
  EXPECT_EQ(QuarantinedPaths().size(), 2u);

  SelectAll();
  ClickInNextDialog("Delete permanently");
  Press(QuarantineDeleteButton);
  EXPECT_EQ(Column(quarantine::kColumnPath), std::vector<std::string>{});
  EXPECT_EQ(Label(QuarantineTotal), "The quarantine is empty.");
  // The folder must end up empty, so anything left behind for a deleted entry fails here.
  EXPECT_EQ(ListDir(Folder()), std::vector<std::string>{});
  EXPECT_FALSE(Exists(tree_ / "one.com"));
  EXPECT_FALSE(Exists(tree_ / "two.com"));
}

// Needs no window, just a folder. The addition goes before the last dot, so archive.tar.gz keeps
// .gz alone, and a leading dot as in .profile starts no extension. The first try has no number:
// with "x (restored).com" and "x (restored 2).com" taken, the result is "x (restored 3).com".
TEST(FreeNameBesideTest, KeepsTheExtensionAndSkipsTakenNames) {
  testsupport::TempDir dir("vt-q-names");
  struct Case {
    std::string name;
    std::vector<std::string> taken;
    std::string expected;
  };
  const Case cases[] = {
      {"report.pdf", {}, "report (restored).pdf"},
      {"archive.tar.gz", {}, "archive.tar (restored).gz"},
      {".profile", {}, ".profile (restored)"},
      {"plain", {}, "plain (restored)"},
      {"x.com", {"x (restored).com", "x (restored 2).com"}, "x (restored 3).com"},
  };
  for (const Case& c : cases) {
    // The cases share one folder, so files made for one are still there for the next; their names
    // must not collide.
    for (const std::string& t : c.taken) ASSERT_TRUE(WriteFile(dir / t, ""));
    EXPECT_EQ(quarantine::FreeNameBeside(dir / c.name), dir / c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qguitest

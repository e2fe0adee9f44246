// The interface loader, the catalogue set-up, the thread and signal
// helpers, the check-mode descriptions and the documentation command.
#include <gtest/gtest.h>
#include <libintl.h>
#include <pango/pango.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "MainWindowFixture.h"
#include "app/HelpMenu.h"
#include "app/StartControls.h"
#include "config/InstallPaths.h"
#include "options/CheckModeMarkup.h"
#include "tests/gui/GuiTestSupport.h"
#include "widgets/Shell.h"

namespace {

using apptest::ExpectLog;
using apptest::TempDir;

// Two windows, neither shown by the file itself, and a handler of ours.
const char kTwoHiddenWindows[] = R"(<?xml version="1.0" standalone="no"?>
<!DOCTYPE glade-interface SYSTEM "http://glade.gnome.org/glade-2.0.dtd">
<glade-interface>
  <widget class="GtkWindow" id="First">
    <child>
      <widget class="GtkCheckButton" id="Box">
        <property name="visible">True</property>
        <property name="label">box</property>
        <signal name="toggled" handler="on_ScanSubDirs_toggled"/>
      </widget>
    </child>
  </widget>
  <widget class="GtkWindow" id="Second">
  </widget>
</glade-interface>
)";

// Each test writes the two-window description into a temporary directory of its own, loads it and
// records the resulting tree in loaded_. TearDown works from that list alone, so a test that loads
// a tree without recording it leaves the windows alive for the tests after it.
class GladeLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(apptest::WriteFile(file(), kTwoHiddenWindows)); }
  void TearDown() override {
    for (GladeXML* xml : loaded_) {
      for (const char* name : {"First", "Second"}) {
        GtkWidget* w = glade_xml_get_widget(xml, name);
        // GTK keeps a top-level window alive until it is destroyed, so letting go of the tree
        // would not be enough.
        if (w) gtk_widget_destroy(w);
      }
    }
    guitest::Drain();
  }
  std::string file() const { return dir_.path() + "/two.glade"; }
  static bool Shown(GladeXML* xml, const char* name) {
    return gtk_widget_get_visible(glade_xml_get_widget(xml, name));
  }
  static bool HandlerBound(GladeXML* xml) {
    // Matches on the C function alone, which is why the other criteria are 0 or null. Handler ids
    // start above 0, so 0 means that nothing matched.
    return g_signal_handler_find(glade_xml_get_widget(xml, "Box"), G_SIGNAL_MATCH_FUNC, 0, 0,
                                 nullptr, reinterpret_cast<gpointer>(on_ScanSubDirs_toggled),
                                 nullptr) != 0;
  }
  TempDir dir_;
  std::vector<GladeXML*> loaded_;
};

TEST_F(GladeLoaderTest, ConstructorLoadsWholeDescriptionAndBindsHandlersShowingNothing) {
  VtGladeInit init(file().c_str());
  ASSERT_NE(init.xml, nullptr);
  loaded_.push_back(init.xml);
  EXPECT_TRUE(HandlerBound(init.xml));
  EXPECT_FALSE(Shown(init.xml, "First"));
  EXPECT_FALSE(Shown(init.xml, "Second"));
}

TEST_F(GladeLoaderTest, OpenShowsTheNamedWidgetOnly) {
  VtGladeInit init;
  GtkWidget* second = init.Open(file().c_str(), "Second");
  ASSERT_NE(init.xml, nullptr);
  loaded_.push_back(init.xml);
  EXPECT_EQ(second, glade_xml_get_widget(init.xml, "Second"));
  EXPECT_TRUE(Shown(init.xml, "Second"));
  EXPECT_FALSE(Shown(init.xml, "First"));
  // Box sits in First, the window that was not asked for, so this shows that binding covers the
  // whole tree.
  EXPECT_TRUE(HandlerBound(init.xml));
}

TEST_F(GladeLoaderTest, OpenWithNullNameLoadsAndBindsButReturnsNull) {
  VtGladeInit init;
  // A null result does not mean a failed load here: there was no name to look up. init.xml tells
  // the two cases apart.
  EXPECT_EQ(init.Open(file().c_str(), nullptr), nullptr);
  ASSERT_NE(init.xml, nullptr);
  loaded_.push_back(init.xml);
  EXPECT_TRUE(HandlerBound(init.xml));
  EXPECT_FALSE(Shown(init.xml, "First"));
  EXPECT_FALSE(Shown(init.xml, "Second"));
}

TEST_F(GladeLoaderTest, OpenWithMissingWidgetReturnsNullAndShowsNothing) {
  VtGladeInit init;
  EXPECT_EQ(init.Open(file().c_str(), "NoSuchWidget"), nullptr);
  ASSERT_NE(init.xml, nullptr);
  loaded_.push_back(init.xml);
  EXPECT_FALSE(Shown(init.xml, "First"));
  EXPECT_FALSE(Shown(init.xml, "Second"));
}

TEST_F(GladeLoaderTest, MissingFileGivesNoDescription) {
  ExpectLog missing("could not find glade file");
  VtGladeInit init((dir_.path() + "/none.glade").c_str());
  EXPECT_EQ(init.xml, nullptr);
  EXPECT_EQ(init.Open((dir_.path() + "/none.glade").c_str(), "First"), nullptr);
  EXPECT_EQ(init.xml, nullptr);
  // One message from the constructor's attempt and one from Open's: a failed load is tried afresh,
  // not remembered.
  EXPECT_EQ(missing.count(), 2);
}

TEST_F(GladeLoaderTest, NullFileLoadsNothingQuietly) {
  VtGladeInit init(nullptr);
  EXPECT_EQ(init.xml, nullptr);
  EXPECT_EQ(init.Open(nullptr, "First"), nullptr);
}

TEST(GetTextInitTest, BindsTheProgramDomainAndRepeatingChangesNothing) {
  GetTextInit();
  // With a null argument the gettext calls report the present setting and change nothing, so
  // reading it back does not disturb the second round.
  EXPECT_STREQ(textdomain(nullptr), "VantorGUI_Unix");
  EXPECT_STREQ(bindtextdomain("VantorGUI_Unix", nullptr), paths::LocaleDir);
  EXPECT_STREQ(bind_textdomain_codeset("VantorGUI_Unix", nullptr), "UTF-8");
  GetTextInit();
  EXPECT_STREQ(textdomain(nullptr), "VantorGUI_Unix");
  EXPECT_STREQ(bindtextdomain("VantorGUI_Unix", nullptr), paths::LocaleDir);
}

TEST(CheckModeMarkupTest, TranslatingTwiceChangesNothing) {
  GetTextInit();
  TranslateCheckModeMarkups();
  const char* fast = FastMarkup;
  TranslateCheckModeMarkups();
  // Compares the addresses, not the texts: the second pass must leave the global pointing at the
  // very same string.
  EXPECT_EQ(FastMarkup, fast);
}

std::atomic<bool> thread_ran{false};
// -1 is neither of the two detach states, so a thread that could not read its attributes fails the
// comparison instead of passing by luck.
std::atomic<int> thread_detach_state{-1};
std::atomic<pthread_t> thread_self{0};

void* RecordThread(void* arg) {
  pthread_attr_t attr;
  int state = -1;
  // The thread asks about itself, because a detached thread may be gone by the time another one
  // asks.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getdetachstate(&attr, &state);
    pthread_attr_destroy(&attr);
  }
  thread_detach_state = state;
  thread_self = pthread_self();
  // Stored last on purpose: the test waits for this flag, and once it reads true the two values
  // above are already in place.
  thread_ran = *static_cast<int*>(arg) == 42;
  return nullptr;
}

TEST(ThreadForFuncTest, RunsTheFunctionWithItsArgumentInADetachedThread) {
  // Static, so that the argument still exists if the thread starts only after the wait has given
  // up and the test has returned.
  static int argument = 42;
  const pthread_t id = thread_for_func(RecordThread, &argument);
  ASSERT_NE(id, static_cast<pthread_t>(-1));
  ASSERT_TRUE(guitest::WaitFor([] { return thread_ran.load(); }));
  EXPECT_EQ(thread_detach_state.load(), PTHREAD_CREATE_DETACHED);
  EXPECT_TRUE(pthread_equal(thread_self.load(), id));
}

// A volatile sig_atomic_t is what the language lets a handler write and the interrupted code read
// back.
volatile sig_atomic_t signals_seen = 0;
void CountSignal(int) {
  signals_seen = signals_seen + 1;
}

TEST(SignalSetTest, InstallsWithRestartAndEmptyMask) {
  ASSERT_EQ(signal_set(SIGUSR2, CountSignal), 0);
  struct sigaction installed = {};
  // With a null new action, sigaction only reads back what is installed.
  ASSERT_EQ(sigaction(SIGUSR2, nullptr, &installed), 0);
  EXPECT_EQ(installed.sa_handler, CountSignal);
  EXPECT_TRUE(installed.sa_flags & SA_RESTART);
  sigset_t empty;
  sigemptyset(&empty);
  // Signal numbers start at 1, and NSIG is one past the last. A member of the mask would be held
  // back while the handler runs, so none may be set.
  for (int s = 1; s < NSIG; ++s) EXPECT_FALSE(sigismember(&installed.sa_mask, s)) << s;
  // raise returns only after the handler has run in this thread, so the count can be read at once
  // without waiting.
  raise(SIGUSR2);
  EXPECT_EQ(signals_seen, 1);
  // The disposition belongs to the whole process, so it goes back to the default for the tests
  // that follow.
  signal(SIGUSR2, SIG_DFL);
}

TEST(SignalSetTest, FailureIsReportedWithPerrorAndReturned) {
  ::testing::internal::CaptureStderr();
  // SIGKILL can never be caught, so sigaction refuses it even for root, which makes this a failure
  // that needs no set-up.
  const int result = signal_set(SIGKILL, CountSignal);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, -1);
  // Searching backwards from position 0 can match only at the start, so 0 means "begins with". The
  // rest of the line is the system's own error text, which varies with the locale and is not
  // compared.
  EXPECT_EQ(err.rfind("sigaction: ", 0), 0u) << err;
}

// The markup as Pango reads it: the text, and the style of one character.
struct Parsed {
  std::string text;
  // Owned: Parse fills it in and the destructor drops the reference. A copy would drop it a second
  // time, so pass a Parsed by reference and give each Parse a fresh one.
  PangoAttrList* attrs = nullptr;
  ~Parsed() {
    if (attrs) pango_attr_list_unref(attrs);
  }
};

bool Parse(const char* markup, Parsed& out) {
  char* text = nullptr;
  GError* error = nullptr;
  // -1 takes the markup up to its terminating null, and the 0 names no accelerator marker, so
  // underscores stay ordinary text.
  if (!pango_parse_markup(markup, -1, 0, &out.attrs, &text, nullptr, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return false;
  }
  out.text = text;
  g_free(text);
  return true;
}

// The value of the innermost attribute of `type` over byte `index`, or -1;
// a scale in thousandths.
int AttrAt(PangoAttrList* attrs, int index, PangoAttrType type) {
  // The iterator steps through neighbouring ranges in which the attributes stay the same. They do
  // not overlap, so at most one of them holds the index and sets the value.
  PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
  int value = -1;
  do {
    int start = 0, end = 0;
    pango_attr_iterator_range(it, &start, &end);
    // The end is exclusive. In a do-while loop, continue still evaluates the condition, so
    // skipping a range moves on to the next one.
    if (index < start || index >= end) continue;
    PangoAttribute* a = pango_attr_iterator_get(it, type);
    if (!a) continue;
    if (type == PANGO_ATTR_FOREGROUND) {
      const PangoColor& c = reinterpret_cast<PangoAttrColor*>(a)->color;
      // Pango keeps 16 bits for each channel and the high byte is the one written in the markup:
      // 0x7575 in all three gives 0x757575.
      value = ((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8);
    } else if (type == PANGO_ATTR_SCALE) {
      // The half rounds to the nearest thousandth: a scale of 1.2 gives 1200.5 and so 1200, where
      // a product just under 1200 would otherwise be cut to 1199.
      value = static_cast<int>(reinterpret_cast<PangoAttrFloat*>(a)->value * 1000 + 0.5);
    } else {
      // Right for weight and style, which are stored as integers. A type stored in another form
      // needs a branch of its own above.
      value = reinterpret_cast<PangoAttrInt*>(a)->value;
    }
  } while (pango_attr_iterator_next(it));
  pango_attr_iterator_destroy(it);
  return value;
}

TEST(CheckModeMarkupTest, TextsAndTheirLook) {
  struct Case {
    // Points at the global instead of copying it, so the loop reads the string it holds after
    // GetTextInit.
    const char* const* markup;
    const char* text;
  } cases[] = {
      {&FastMarkup,
       "Only the files whose internal layout allows them to contain virus codes are scanned; "
       "archives and symlink objects are not scanned;\nthe heuristic analyser is disabled.\n\n "
       "The scanning is a lot quicker than in the Full check mode, at the expense of reduced "
       "protection reliability."},
      {&FullMarkup,
       "All selected objects are scanned, including archives and symlink objects; the heuristic "
       "analyzer is enabled.\n\nThis mode is recommended for everyday computer scanning.\n It is "
       "slower than the Fast check mode, but has a much higher level of protection."},
      {&AdvancedMarkup,
       "This mode is intended for experienced users only.\n\nIt allows to adjust the parameters "
       "which determine the checking thoroughness level manually.\nClick the Advanced Options "
       "button below to customize the parameters."},
  };
  GetTextInit();
  for (const Case& c : cases) {
    Parsed parsed;
    ASSERT_TRUE(Parse(*c.markup, parsed));
    EXPECT_EQ(parsed.text, c.text);
    // A byte index, as Pango counts. Each text ends in a full stop, which is one byte, so this is
    // a whole character.
    const int last = static_cast<int>(parsed.text.size()) - 1;
    EXPECT_EQ(AttrAt(parsed.attrs, last, PANGO_ATTR_FOREGROUND), 0x757575) << c.text;
    EXPECT_EQ(AttrAt(parsed.attrs, last, PANGO_ATTR_WEIGHT), PANGO_WEIGHT_BOLD);
    EXPECT_EQ(AttrAt(parsed.attrs, last, PANGO_ATTR_SCALE), 1000);  // "medium"
    // No style is set at the end, so the italics of the advanced text's opening must have stopped
    // before it.
    EXPECT_EQ(AttrAt(parsed.attrs, last, PANGO_ATTR_STYLE), -1);
  }
  // The advanced text leads with its warning, set apart in grey italics.
  Parsed advanced;
  ASSERT_TRUE(Parse(AdvancedMarkup, advanced));
  EXPECT_EQ(AttrAt(advanced.attrs, 0, PANGO_ATTR_STYLE), PANGO_STYLE_ITALIC);
  EXPECT_EQ(AttrAt(advanced.attrs, 0, PANGO_ATTR_FOREGROUND), 0x555555);
  EXPECT_EQ(AttrAt(advanced.attrs, 0, PANGO_ATTR_SCALE), 1200);  // "large"
  EXPECT_EQ(AttrAt(advanced.attrs, 0, PANGO_ATTR_WEIGHT), PANGO_WEIGHT_BOLD);
}

// DocumentationCommand only builds a shell command. The first test runs it with a script as the
// browser and reads what arguments came through; the second compares the string and runs nothing.
class DocumentationCommandTest : public ::testing::Test {
 protected:
  // A browser that writes each argument on a line of its own to `log`.
  std::string MakeBrowser(const std::string& name, mode_t mode) {
    const std::string path = dir_.path() + "/" + name;
    // The quoted "$@" keeps each argument whole, so the number of lines in the log is the number
    // of arguments received.
    EXPECT_TRUE(apptest::WriteFile(
        path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$BROWSER_LOG\"\n"));
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }
  std::string Log() const { return dir_.path() + "/args.log"; }
  TempDir dir_;
};

TEST_F(DocumentationCommandTest, RunsTheBrowserInTheBackgroundWithTheDocumentAsOneArgument) {
  // The space checks that the browser's own path is quoted too.
  const std::string browser = MakeBrowser("my browser", 0755);
  // The apostrophe, dollar sign, backquotes, semicolon and spaces all mean something to the shell.
  // Badly quoted, the name would be split, expanded or run as commands.
  const std::string document = dir_.path() + "/it's a $HOME `doc`; rm -rf x.html";
  const std::string command = DocumentationCommand(browser, document);
  EXPECT_EQ(command.back(), '&');
  setenv("BROWSER_LOG", Log().c_str(), 1);
  // Status 0 says only that the shell put the job in the background, nothing about how the browser
  // fared.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The redirection creates the log empty before anything is printed, so the wait is for content
  // and not for the file to exist.
  ASSERT_TRUE(guitest::WaitFor([&] { return !apptest::ReadFile(Log()).empty(); }));
  EXPECT_EQ(apptest::ReadFile(Log()), document + "\n");
}

TEST_F(DocumentationCommandTest, ABrowserThatCannotRunIsReplacedByTheDesktopOpener) {
  // No execute bit for anybody, so the file is not executable even when the tests run as root.
  const std::string plain = MakeBrowser("not-executable", 0644);
  const std::string document = dir_.path() + "/index.html";
  EXPECT_EQ(DocumentationCommand(plain, document), "xdg-open " + document + "&");
  EXPECT_EQ(DocumentationCommand(dir_.path() + "/missing", document), "xdg-open " + document + "&");
  // Directories normally carry execute bits, which allow searching them, so a check of permission
  // alone would accept this one.
  EXPECT_EQ(DocumentationCommand(dir_.path(), document), "xdg-open " + document + "&")
      << "a directory is not a browser";
}

}  // namespace

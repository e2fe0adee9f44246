// The programs section and the support page: the support channels and
// sending a file for analysis.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "OptionsFixture.h"
#include "common/Record.h"
#include "config/InstallPaths.h"
#include "options/ExternalPrograms.h"
#include "options/OptionsDialog.h"
#include "options/OptionsPages.h"
#include "options/VendorEndpoints.h"
#include "tests/gui/GuiTestSupport.h"

namespace optionstest {
namespace {

using ::testing::ElementsAre;

// The support page's programs are the stand-ins, which record how they
// were started in a log folder of the test's own.
class SupportPageTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    saved_ = TheInstallation();
    const char* path = std::getenv("PATH");
    // A std::string cannot be built from a null pointer, so an unset PATH is kept as an empty one.
    savedPath_ = path ? path : "";
    bin_ = home_.path() + "/bin";
    ASSERT_EQ(mkdir(bin_.c_str(), 0755), 0);
    logs_ = home_.path() + "/standin-logs";
    ASSERT_EQ(mkdir(logs_.c_str(), 0755), 0);
    setenv("VT_STANDIN_LOG_DIR", logs_.c_str(), 1);
    guitest::ChangeInstallation([](Installation& i) {
      i.browser = VT_STANDIN_BROWSER;
      i.mail = VT_STANDIN_MAIL;
      i.sendPr = VT_STANDIN_SENDPR;
    });
    record_ = home_.path() + "/record";
  }
  // The installation and the environment belong to the whole process and outlive the fixture; left
  // changed, they would reach the next test that runs in it. The base is torn down last, the
  // reverse of SetUp.
  void TearDown() override {
    SetInstallation(saved_);
    setenv("PATH", savedPath_.c_str(), 1);
    unsetenv("VT_STANDIN_LOG_DIR");
    DialogTest::TearDown();
  }
  // The records of the stand-in `program` so far.
  std::vector<standin::Fields> Records(const std::string& program) {
    // The log is read anew on each call, so a caller that polls sees records as they are added.
    // Tests that expect no run rely on a log nobody wrote giving an empty list.
    std::vector<standin::Fields> records;
    for (const std::string& line : Lines(logs_ + "/" + program + ".log")) {
      records.push_back(standin::ParseRecord(line));
    }
    return records;
  }
  // Waits for the stand-in `program` to have ended once; its arguments.
  std::vector<std::string> ArgumentsOfFinished(const std::string& program) {
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a timeout
    // the failure names the program, and whatever arguments were logged so far are still returned.
    EXPECT_TRUE(guitest::WaitFor([&] { return Ended(program); })) << program;
    return Arguments(program);
  }
  // One end record from any run is enough. A test that starts the same program twice must remove
  // the log in between, or the earlier run answers for the later one.
  bool Ended(const std::string& program) {
    for (const standin::Fields& r : Records(program)) {
      if (Field(r, "event") == "end") return true;
    }
    return false;
  }
  // The arguments (without arg0) of the first start record of `program`.
  std::vector<std::string> Arguments(const std::string& program) {
    for (const standin::Fields& r : Records(program)) {
      if (Field(r, "event") != "start") continue;
      std::vector<std::string> args;
      // argc counts arg0, so the loop starts at 1: a mail program started with "--compose" and an
      // address has argc 3 and gives arg1 and arg2. A record without argc gives atoi("") = 0 and
      // so no arguments.
      const int argc = std::atoi(Field(r, "argc").c_str());
      for (int i = 1; i < argc; ++i) args.push_back(Field(r, "arg" + std::to_string(i)));
      return args;
    }
    return {};
  }
  // Takes the first match. An absent key gives "", which equals neither "start" nor "end", so such
  // a record is passed over by the callers.
  static std::string Field(const standin::Fields& record, const std::string& key) {
    for (const auto& [k, v] : record) {
      if (k == key) return v;
    }
    return "";
  }
  Installation saved_;
  std::string savedPath_;
  std::string bin_;
  std::string logs_;
  // Only a path at first: the file comes into being when the recording xdg-open script runs, which
  // is what the test waits for.
  std::string record_;
};

TEST_F(SupportPageTest, ProgramsSectionShowsTheFirstBrowserAndMailProgram) {
  ASSERT_NE(OpenOptions(), nullptr);
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Options("BrowserComboBoxEntry"))), 0);
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Options("MailComboBoxEntry"))), 0);
  // The globals have to point at the widgets of the dialog just opened, the same ones a lookup by
  // name finds.
  EXPECT_EQ(BrowserComboBoxEntry, Options("BrowserComboBoxEntry"));
  EXPECT_EQ(MailComboBoxEntry, Options("MailComboBoxEntry"));
}

TEST_F(SupportPageTest, TheProgramsComeFromTheInstallation) {
  EXPECT_EQ(saved_.browser, paths::Browser);
  EXPECT_EQ(saved_.mail, paths::MailProgram);
  EXPECT_EQ(saved_.sendPr, paths::SendPrProgram);
}

TEST_F(SupportPageTest, BugReportComposesAMailToTheBugAddress) {
  ASSERT_NE(OpenOptions(), nullptr);
  Click(Options("BugReportButton"));
  EXPECT_THAT(ArgumentsOfFinished("sylpheed"), ElementsAre("--compose", vendor::BugReportAddress));
}

TEST_F(SupportPageTest, EachWebButtonOpensItsPageInTheBrowser) {
  struct Case {
    const char* button;
    const char* page;
  };
  ASSERT_NE(OpenOptions(), nullptr);
  for (const Case& c :
       {Case{"RequestToSupportButton", vendor::SupportPage}, Case{"ForumButton", vendor::ForumPage},
        Case{"VantorComButton", vendor::HomePage}}) {
    // Without this the end record of the previous button would satisfy the wait at once, and the
    // first start record would still name the previous page. On the first pass there is no log
    // yet, and the failed unlink does not matter.
    unlink((logs_ + "/browser.log").c_str());
    Click(Options(c.button));
    EXPECT_THAT(ArgumentsOfFinished("browser"), ElementsAre(c.page)) << c.button;
  }
}

TEST_F(SupportPageTest, WithoutAnExecutableBrowserThePageGoesToXdgOpen) {
  // A folder with mode 0755 exists and has its execute bits set, so a test for existence or for
  // access alone would take it for a program.
  guitest::ChangeInstallation(
      [&](Installation& i) { i.browser = bin_; });  // a folder, not a program
  RecordingScript(bin_, "xdg-open", record_);
  // The script's folder goes in front, so it is found before an xdg-open of the system; the rest
  // of PATH stays usable behind it.
  setenv("PATH", (bin_ + ":" + savedPath_).c_str(), 1);
  ASSERT_NE(OpenOptions(), nullptr);
  Click(Options("ForumButton"));
  ASSERT_TRUE(guitest::WaitFor([this] { return Exists(record_); }));
  EXPECT_THAT(Lines(record_), ElementsAre(vendor::ForumPage));
}

class SendFileTest : public SupportPageTest {
 protected:
  // Send needs the dialog's button, so the dialog is open before each test body. If it does not
  // open, the fatal failure here keeps the body from running.
  void SetUp() override {
    SupportPageTest::SetUp();
    ASSERT_NE(OpenOptions(), nullptr);
  }
  // Sends `path`; send-pr has been waited for when this returns.
  void Send(const std::string& path) { ClickAndAnswer(Options("SendFileForCheckButton"), path); }
};

TEST_F(SendFileTest, AFileWithBlanksQuotesAndCommandTextIsSentAsItIs) {
  // Blanks, both kinds of quotes, command substitution, a semicolon, an ampersand and a star: a
  // shell would split or expand this name. It can only arrive unchanged as one argument if no
  // shell reads it unquoted.
  const std::string name = home_.path() + "/my \"odd\" file 'x' $(id) `id`; & * more.txt";
  ASSERT_TRUE(WriteFile(name, "MZ"));
  Send(name);
  // Waited for: send-pr has ended when the handler returns.
  EXPECT_TRUE(Ended("send-pr"));
  EXPECT_THAT(Arguments("send-pr"),
              ElementsAre(vendor::BugReportAddress, "-s", "Check_this_file", "-a", name));
  EXPECT_NE(OpenWindow("SendingFile"), nullptr);
  EXPECT_EQ(OpenWindow("NotFile"), nullptr);
}

// The visible error notices that say a file was not sent, and their texts.
std::vector<std::string> NotSentNotices() {
  // Takes each visible message dialog whatever it says, as "primary|secondary"; the caller checks
  // the wording.
  std::vector<std::string> texts;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
    gchar* primary = nullptr;
    gchar* secondary = nullptr;
    g_object_get(l->data, "text", &primary, "secondary-text", &secondary, nullptr);
    texts.push_back(std::string(primary ? primary : "") + "|" + (secondary ? secondary : ""));
    g_free(primary);
    g_free(secondary);
  }
  // Only the list is the caller's to free; the windows in it are not. The two texts above are
  // copies made by g_object_get and are freed one by one.
  g_list_free(toplevels);
  return texts;
}

// Answers the dialogs instead of destroying them, so that it is their own response handling that
// has to close them.
void CloseNotSentNotices() {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    if (GTK_IS_MESSAGE_DIALOG(l->data))
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CLOSE);
  }
  g_list_free(toplevels);
  guitest::Drain();
}

// A send-pr that cannot run or fails has sent nothing: the user is told
// so, and why, instead of being told that the file is on its way.
TEST_F(SendFileTest, ASendPrThatFailsOrCannotRunSaysTheFileWasNotSent) {
  const std::string file = home_.path() + "/suspicious.exe";
  ASSERT_TRUE(WriteFile(file, "MZ"));
  const std::string missing = home_.path() + "/no such send-pr";
  // The first case never gets a process started; the second starts one that exits with 3, and the
  // notice has to quote that number.
  const struct {
    const char* what;
    std::string program;
    const char* status;  // VT_STANDIN_EXIT_STATUS, or null
    const char* reason;  // in the notice's second text
  } cases[] = {
      {"missing", missing, nullptr, "could not be started"},
      {"fails", VT_STANDIN_SENDPR, "3", "ended with exit status 3."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    guitest::ChangeInstallation([&](Installation& i) { i.sendPr = c.program; });
    if (c.status) setenv("VT_STANDIN_EXIT_STATUS", c.status, 1);
    SendFileForAnalysis(file);
    // Cleared at once, so that neither the next case nor the working send-pr at the end inherits
    // the failing status.
    unsetenv("VT_STANDIN_EXIT_STATUS");
    guitest::Drain();
    EXPECT_EQ(OpenWindow("SendingFile"), nullptr);
    const std::vector<std::string> notices = NotSentNotices();
    ASSERT_EQ(notices.size(), 1u);
    // A search that may start only at position 0 is a test for a prefix. The "|" in it also proves
    // that the first text ends there.
    EXPECT_EQ(notices[0].rfind("The file was not sent.|", 0), 0u) << notices[0];
    EXPECT_NE(notices[0].find(c.reason), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find(c.program), std::string::npos) << notices[0];
    CloseNotSentNotices();
    EXPECT_TRUE(NotSentNotices().empty()) << "the notice closes with its button";
  }
  // And one that works still says that the file is on its way.
  guitest::ChangeInstallation([](Installation& i) { i.sendPr = VT_STANDIN_SENDPR; });
  // Runs after both failures in the same process, so it also shows that an earlier failure does
  // not stick.
  SendFileForAnalysis(file);
  guitest::Drain();
  EXPECT_NE(OpenWindow("SendingFile"), nullptr);
  EXPECT_TRUE(NotSentNotices().empty());
}

TEST_F(SendFileTest, AnythingButARegularFileIsNotSent) {
  // The chooser itself never gives a folder (it goes into it), so the
  // sending is asked directly here.
  const std::string folder = home_.path() + "/a folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string linkToFolder = home_.path() + "/link to folder";
  ASSERT_EQ(symlink(folder.c_str(), linkToFolder.c_str()), 0);
  const std::string dangling = home_.path() + "/dangling";
  ASSERT_EQ(symlink((home_.path() + "/gone").c_str(), dangling.c_str()), 0);
  // The folder and the device exist but are not regular files, the link leads to a folder, and the
  // last two kinds of path lead nowhere. No send-pr runs in this test, so the log must still be
  // empty after each path.
  for (const std::string& path :
       {folder, linkToFolder, dangling, std::string("/dev/null"), home_.path() + "/missing"}) {
    SendFileForAnalysis(path);
    guitest::Drain();
    EXPECT_TRUE(Records("send-pr").empty()) << path << ": send-pr did not run";
    GtkWidget* notice = OpenWindow("NotFile");
    EXPECT_NE(notice, nullptr) << path;
    EXPECT_EQ(OpenWindow("SendingFile"), nullptr) << path;
    // Destroyed so that the next path has to bring up a notice of its own. The check for null is
    // needed because EXPECT above does not stop the test.
    if (notice) gtk_widget_destroy(notice);
    guitest::Drain();
  }
}

TEST_F(SendFileTest, ANamedPipeIsNotSent) {
  const std::string fifo = home_.path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for reading blocks until somebody writes to it, so a check that simply opened
  // the file would hang here.
  Send(fifo);
  guitest::Drain();
  EXPECT_TRUE(Records("send-pr").empty());
  EXPECT_NE(OpenWindow("NotFile"), nullptr);
}

TEST_F(SendFileTest, ALinkToAFileIsFollowedAndSentUnderItsOwnName) {
  const std::string target = home_.path() + "/target.bin";
  const std::string link = home_.path() + "/link to target";
  ASSERT_TRUE(WriteFile(target, "data"));
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Send(link);
  EXPECT_TRUE(Ended("send-pr"));
  const std::vector<std::string> args = Arguments("send-pr");
  ASSERT_EQ(args.size(), 5u);
  // The arguments are the address, "-s", the subject, "-a" and the path, so the path has index 4.
  // It must be the link's name, not the target's.
  EXPECT_EQ(args[4], link);
  EXPECT_NE(OpenWindow("SendingFile"), nullptr);
}

TEST_F(SendFileTest, CancellingTheChooserSendsNothingAndShowsNothing) {
  Send("");
  // Lets pending events run first, so that a late notice would be seen by the checks below.
  guitest::Drain();
  EXPECT_TRUE(Records("send-pr").empty());
  EXPECT_EQ(OpenWindow("SendingFile"), nullptr);
  EXPECT_EQ(OpenWindow("NotFile"), nullptr);
}

TEST_F(SendFileTest, TheNoticesCloseThemselves) {
  const std::string file = home_.path() + "/plain";
  ASSERT_TRUE(WriteFile(file, "x"));
  Send(file);
  GtkWidget* sending = OpenWindow("SendingFile");
  ASSERT_NE(sending, nullptr);
  Click(WidgetOf(sending, "SendingFileOkButton"));
  EXPECT_EQ(OpenWindow("SendingFile"), nullptr);

  const std::string fifo = home_.path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Send(fifo);
  GtkWidget* notFile = OpenWindow("NotFile");
  ASSERT_NE(notFile, nullptr);
  Click(WidgetOf(notFile, "NotFileOkButton"));
  EXPECT_EQ(OpenWindow("NotFile"), nullptr);
}

}  // namespace
}  // namespace optionstest

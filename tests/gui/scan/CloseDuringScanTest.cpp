// Closing the main window while a scan runs: the user is asked; keeping
// the scan keeps the window, quitting stops the scan as Stop does, waits
// for its end and leaves no scanner and no temporary file behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>

#include "app/MainWindow.h"
#include "app/StartControls.h"
#include "scan/ScanControl.h"
#include "scan/ScanRun.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"

namespace scantest {
namespace {

class CloseDuringScanTest : public ScanWindowTest {
 protected:
  // Closes the window as its frame's close button does, answering the
  // question with `response`; the question's text, when there was one.
  std::string CloseAnswering(gint response) {
    std::string question;
    guitest::AnswerNextDialog([this, &question, response](GtkDialog* dialog) {
      gchar* text = nullptr;
      g_object_get(dialog, "text", &text, nullptr);
      question = text ? text : "";
      g_free(text);
      title_ = atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(dialog)));
      gtk_dialog_response(dialog, response);
    });
    guitest::CloseWithFrame(window_);
    guitest::Drain();
    if (!VantorScannerMainWindow) window_ = nullptr;  // it went
    return question;
  }

  std::string title_;  // what assistive technologies call the question
};

constexpr gint kKeepScanning = GTK_RESPONSE_CANCEL;
constexpr gint kStopAndQuit = GTK_RESPONSE_ACCEPT;

TEST_F(CloseDuringScanTest, KeepingTheScanKeepsTheWindow) {
  Tree("file a \"a\"\nfile b \"b\"\n");
  SetTargets({tree_.path()});
  ScannerDelay(400);
  CaptureFd quiet(1);
  ASSERT_TRUE(StartAndWaitUntilScanning());
  EXPECT_EQ(CloseAnswering(kKeepScanning), "A scan is running. Stop it and quit?");
  EXPECT_EQ(title_, "Quit");
  ASSERT_NE(window_, nullptr);
  EXPECT_NE(ScannerPid, 0);
  EXPECT_EQ(StartLabel(), "Stop");
  ASSERT_TRUE(WaitForReset());
}

TEST_F(CloseDuringScanTest, QuittingStopsTheScanAndLeavesNothingBehind) {
  Tree("file a \"a\"\nfile b \"b\"\nfile c \"c\"\n");
  SetTargets({tree_.path()});
  ScannerDelay(400);
  CaptureFd quiet(1);
  ASSERT_TRUE(StartAndWaitUntilScanning());
  const std::string listFile = ScanListFile;
  const std::string confFile = ScanConfFile;
  ASSERT_TRUE(Exists(confFile));
  CloseAnswering(kStopAndQuit);
  EXPECT_EQ(window_, nullptr) << "the window stayed";
  EXPECT_EQ(ScannerPid, 0);
  EXPECT_FALSE(Exists(listFile));
  EXPECT_FALSE(Exists(confFile)) << "the configuration, proxy password and all, stayed";
  EXPECT_EQ(TheScanRun().Current().ending, RunEnding::Stopped);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "a child of the run is left";
}

}  // namespace
}  // namespace scantest

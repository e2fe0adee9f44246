// Scan runs at the desktop, with the stand-in scanner as a real child: the
// progress bar's text and the time left from a report at a steady rate, the
// title's percentage, command lines that arrive while a scan runs, and the
// notification at a run's end (against a notification server of the
// test's own on a session bus of the test's own).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/DesktopSession.h"
#include "app/StartControls.h"
#include "desktop/CommandLine.h"
#include "desktop/Notification.h"
#include "scan/ScanControl.h"
#include "scan/ScanRun.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/desktop/DesktopTest.h"
#include "tests/gui/scan/ScanWindow.h"
#include "tests/unit/desktop/NotificationServer.h"

namespace scantest {
namespace {

using desktoptest::Strings;
using desktoptest::TargetRows;
using desktoptest::WaitUntil;

class DesktopRunTest : public ScanWindowTest {
 protected:
  void SetUp() override {
    ScanWindowTest::SetUp();
    TheDesktopSession().WindowReady(window_);
  }
  std::string Title() { return gtk_window_get_title(GTK_WINDOW(window_)); }
  std::string BarText() {
    const char* text = gtk_progress_bar_get_text(GTK_PROGRESS_BAR(ProgressBar));
    return text ? text : "";
  }
  int BarWidth() {
    GtkAllocation box;
    gtk_widget_get_allocation(ProgressBar, &box);
    return box.width;
  }
  int TextWidth(const std::string& text) {
    PangoLayout* layout = gtk_widget_create_pango_layout(ProgressBar, text.c_str());
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
  }
  int RequestedWidth() {
    int width = 0;
    gtk_widget_get_size_request(ProgressBar, &width, nullptr);
    return width;
  }
};

// What the bar said, when, and the title then.
struct Shown {
  gint64 at;
  std::string text;
  std::string title;
};

void NoteText(GObject* bar, GParamSpec*, gpointer data) {
  auto* seen = static_cast<std::vector<Shown>*>(data);
  const char* text = gtk_progress_bar_get_text(GTK_PROGRESS_BAR(bar));
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(bar));
  seen->push_back(
      {g_get_monotonic_time(), text ? text : "", gtk_window_get_title(GTK_WINDOW(window))});
}

// The seconds a time-left text stands for; -1 for a text that is none.
double SecondsOf(const std::string& left) {
  std::smatch m;
  if (left == "a few seconds left") return 5;
  if (std::regex_match(left, m, std::regex("about (\\d+) seconds? left"))) return std::stod(m[1]);
  if (std::regex_match(left, m, std::regex("about (\\d+) minutes? left")))
    return 60 * std::stod(m[1]);
  if (std::regex_match(left, m, std::regex("about (\\d+) h (\\d\\d) min left")))
    return 3600 * std::stod(m[1]) + 60 * std::stod(m[2]);
  return -1;
}

TEST_F(DesktopRunTest, TheBarTellsHowFarAndTheTimeLeftOnceTheRateHolds) {
  // Files of one size named at one pace: a steady rate of bytes, and a
  // run long enough that the estimate settles long before its end.
  const int kFiles = 1000;
  std::string tree;
  std::string report;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "steady/f%04d", i);
    tree += std::string("file ") + name + " zeros:1000\n";
    report += tree_ / name + " - Ok\n";
  }
  Tree(tree);
  Replay(report);
  ScannerDelay(100);
  SetTargets({tree_ / "steady"});
  const std::string own_title = Title();
  const int own_width = RequestedWidth();

  std::vector<Shown> seen;
  const gulong handler = g_signal_connect(ProgressBar, "notify::text", G_CALLBACK(NoteText), &seen);
  {
    CaptureFd quiet(1);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
    EXPECT_TRUE(WaitUntil(
        [&] { return !seen.empty() && seen.back().text.find(" left") != std::string::npos; }, 120))
        << "no time left was shown; last: " << (seen.empty() ? "nothing" : seen.back().text);
    // The bar is wide enough for all it says.
    guitest::Drain();
    EXPECT_GE(BarWidth(), TextWidth(BarText())) << BarText();
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
    ASSERT_TRUE(WaitForReset());
  }
  g_signal_handler_disconnect(ProgressBar, handler);
  ASSERT_FALSE(seen.empty());

  const std::regex shape("(?:(\\d+)%, )?(\\d+) objects? checked(?:, (.+))?");
  long last_percent = 0;
  unsigned long last_objects = 0;
  bool left_seen = false;
  std::size_t first_left = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Shown& s = seen[i];
    if (s.text.empty()) continue;  // the end of the run takes the text away
    SCOPED_TRACE(s.text);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(s.text, m, shape));
    const unsigned long objects = std::stoul(m[2]);
    EXPECT_GE(objects, last_objects);
    last_objects = objects;
    if (m[1].matched) {
      const long percent = std::stol(m[1]);
      EXPECT_GE(percent, last_percent);
      EXPECT_LE(percent, 100);
      last_percent = percent;
      // One object is a tenth of the bytes; the bytes done are counted a
      // little after the line, and the count of objects one object late.
      EXPECT_NEAR(percent, static_cast<long>(objects / 10), 2);
      EXPECT_EQ(s.title, m[1].str() + "% – " + own_title);
    }
    if (m[3].matched) {
      EXPECT_GE(SecondsOf(m[3]), 0) << "not a time left: " << m[3];
      if (!left_seen) first_left = i;
      left_seen = true;
    }
  }
  ASSERT_TRUE(left_seen);
  EXPECT_GT(first_left, 0u) << "the time left was told before any rate could be known";

  // The time left agrees with the rate the run had: the objects of the last
  // seconds before it was first told, against those still to come.
  const Shown& told = seen[first_left];
  std::smatch m;
  ASSERT_TRUE(std::regex_match(told.text, m, shape));
  const double objects = std::stod(m[2]);
  std::size_t from = first_left;
  while (from > 0 && told.at - seen[from].at < 4 * G_USEC_PER_SEC) --from;
  std::smatch earlier;
  ASSERT_TRUE(std::regex_match(seen[from].text, earlier, shape));
  const double rate =
      (objects - std::stod(earlier[2])) / (static_cast<double>(told.at - seen[from].at) / 1e6);
  ASSERT_GT(rate, 0);
  const double expected = (kFiles - objects) / rate;
  const double said = SecondsOf(m[3]);
  EXPECT_GE(said, expected / 2) << told.text << ", at " << rate << " objects/s";
  EXPECT_LE(said, expected * 2) << told.text << ", at " << rate << " objects/s";

  // The run's end gives the window its own title back and empties the bar.
  EXPECT_EQ(Title(), own_title);
  EXPECT_EQ(BarText(), "");
  EXPECT_EQ(RequestedWidth(), own_width) << "the bar kept the width of its text";
}

TEST_F(DesktopRunTest, CommandLinesThatComeDuringAScanWaitForItsEnd) {
  Tree("file a \"a\"\nfile b \"b\"\nfile c \"c\"\n");
  ScannerDelay(300);
  SetTargets({tree_ / "a"});
  CaptureFd quiet(1);
  ASSERT_TRUE(StartAndWaitUntilScanning());
  const pid_t scanner = ScannerPid;

  desktop::CommandLine scan_b;
  scan_b.scan = true;
  scan_b.paths = {tree_ / "b"};
  desktop::CommandLine add_c;
  add_c.paths = {tree_ / "c"};
  TheDesktopSession().Take(scan_b);
  TheDesktopSession().Take(add_c);
  guitest::Drain();
  EXPECT_EQ(TargetRows(), Strings{"x " + (tree_ / "a")}) << "the running scan's list changed";
  EXPECT_EQ(ScannerPid, scanner);

  // Once it has ended, both come at once, and the scan that was asked for.
  ASSERT_TRUE(WaitUntil([&] { return ScannerRuns().size() == 2; }));
  EXPECT_EQ(TargetRows(),
            (Strings{"- " + (tree_ / "a"), "x " + (tree_ / "b"), "x " + (tree_ / "c")}));
  ASSERT_TRUE(WaitForReset());
  EXPECT_EQ(LastRun().list, tree_ / "b" + "\n" + tree_ / "c" + "\n");
  ExpectStartControlsBack();
}

TEST_F(DesktopRunTest, WhatACommandLineAsksIsDoneAtOnceWhenNothingRuns) {
  Tree("file a \"a\"\nfile b \"b\"\n");
  SetTargets({tree_ / "a"});
  CaptureFd quiet(1);
  // Paths without --scan: targets only.
  desktop::CommandLine line;
  line.paths = {tree_ / "b"};
  TheDesktopSession().Take(line);
  guitest::Drain();
  EXPECT_EQ(TargetRows(), (Strings{"- " + (tree_ / "a"), "x " + (tree_ / "b")}));
  EXPECT_EQ(ScannerPid, 0);

  // --scan with nothing that is there: nothing is scanned, and the status
  // bar says why.
  line = desktop::CommandLine();
  line.scan = true;
  line.missing = {tree_ / "gone"};
  TheDesktopSession().Take(line);
  guitest::Drain();
  EXPECT_EQ(ScannerPid, 0);
  EXPECT_TRUE(ScannerRuns().empty());
  EXPECT_EQ(StatusBarText(), desktop::MissingPathText(tree_ / "gone"));

  // A dialog that holds the window puts it off until it closes.
  GtkWidget* dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(dialog);
  gtk_grab_add(dialog);
  line = desktop::CommandLine();
  line.paths = {tree_ / "a"};
  line.scan = true;
  TheDesktopSession().Take(line);
  guitest::Drain();
  EXPECT_EQ(TargetRows(), (Strings{"- " + (tree_ / "a"), "x " + (tree_ / "b")}));
  gtk_grab_remove(dialog);
  gtk_widget_destroy(dialog);
  EXPECT_TRUE(WaitUntil([&] { return ScannerRuns().size() == 1; }));
  EXPECT_EQ(TargetRows(), (Strings{"x " + (tree_ / "a"), "- " + (tree_ / "b")}));
  ASSERT_TRUE(WaitForReset());
  EXPECT_EQ(LastRun().list, tree_ / "a" + "\n");
}

class NotificationRunTest : public DesktopRunTest {
 protected:
  void SetUp() override {
    DesktopRunTest::SetUp();
    client_ = bus_.Connect();
    notifier_ = std::make_unique<desktop::Notifier>(client_);
    TheDesktopSession().SetNotifier(notifier_.get());
    other_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(other_), 200, 100);
    gtk_widget_show(other_);
    Tree("file clean \"clean\"\nfile bad.com \"x \" sig:Vt.Gui.Plain\n");
    SetTargets({tree_.path()});
  }
  void TearDown() override {
    TheDesktopSession().SetNotifier(nullptr);
    notifier_.reset();
    g_object_unref(client_);
    gtk_widget_destroy(other_);
    DesktopRunTest::TearDown();
  }
  // Lets whatever the program sent reach the server: the bus passes it on
  // before it answers a later call of the program's connection.
  void Settle() {
    GVariant* reply = g_dbus_connection_call_sync(
        client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    guitest::Drain();
  }
  bool Urgent() { return gtk_window_get_urgency_hint(GTK_WINDOW(window_)); }
  bool Active() { return gtk_window_is_active(GTK_WINDOW(window_)); }

  desktoptest::SessionBus bus_;
  desktoptest::FakeServer server_{bus_.bus(), {"actions", "body"}};
  GDBusConnection* client_ = nullptr;
  std::unique_ptr<desktop::Notifier> notifier_;
  GtkWidget* other_ = nullptr;
};

TEST_F(NotificationRunTest, NothingIsToldWhileTheWindowIsTheActiveOne) {
  ASSERT_TRUE(desktoptest::Focus(window_));
  CaptureFd quiet(1);
  ASSERT_TRUE(ScanToEnd());
  Settle();
  EXPECT_TRUE(server_.notified.empty());
  EXPECT_FALSE(Urgent());
}

TEST_F(NotificationRunTest, TheEndIsToldToAUserWhoLookedAwayAndTheActionBringsTheWindowBack) {
  ASSERT_TRUE(desktoptest::Focus(other_));
  ASSERT_FALSE(Active());
  {
    CaptureFd quiet(1);
    ASSERT_TRUE(ScanToEnd());
  }
  ASSERT_TRUE(WaitUntil([&] { return server_.notified.size() == 1 && !notifier_->Busy(); }));
  const desktoptest::FakeServer::Notification n = server_.notified[0];
  EXPECT_EQ(n.summary, "Scan finished");
  EXPECT_EQ(n.body, StatusBarText());
  EXPECT_THAT(n.body, RunEndLine("Scan finished: 2 objects checked, 1 detection, 0 not checked"));
  EXPECT_EQ(n.actions, (Strings{"default", "Show the window"}));
  EXPECT_TRUE(Urgent());
  EXPECT_TRUE(desktoptest::StackedAbove(other_, window_));

  server_.InvokeAction(n.id, "default");
  EXPECT_TRUE(WaitUntil([&] { return Active(); })) << "the action did not bring the window back";
  EXPECT_TRUE(desktoptest::StackedAbove(window_, other_));
  EXPECT_FALSE(Urgent());
  // Its work done, the notification is withdrawn.
  EXPECT_TRUE(WaitUntil([&] { return server_.closed == std::vector<guint32>{n.id}; }));
}

TEST_F(NotificationRunTest, AStoppedScanIsToldAsStoppedAndGoesWhenTheUserComesBack) {
  ScannerDelay(500);
  ASSERT_TRUE(desktoptest::Focus(other_));
  {
    CaptureFd quiet(1);
    ASSERT_TRUE(StartAndWaitUntilScanning());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
    ASSERT_TRUE(WaitForReset());
  }
  ASSERT_TRUE(WaitUntil([&] { return server_.notified.size() == 1 && !notifier_->Busy(); }));
  EXPECT_EQ(server_.notified[0].summary, "Scan stopped");
  EXPECT_THAT(server_.notified[0].body, ::testing::StartsWith("Scan stopped: "));
  EXPECT_TRUE(Urgent());
  // The user comes back by themselves: the notification has had its say.
  ASSERT_TRUE(desktoptest::Focus(window_));
  EXPECT_TRUE(
      WaitUntil([&] { return server_.closed == std::vector<guint32>{server_.notified[0].id}; }));
  EXPECT_FALSE(Urgent());
}

}  // namespace
}  // namespace scantest

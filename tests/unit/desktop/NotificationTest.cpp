// Desktop notifications against a notification server of the test's own
// on a session bus of the test's own: what is sent, and what the server's
// signals make the notifier do.
#include "desktop/Notification.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/desktop/NotificationServer.h"
#include "tests/unit/desktop/PrivateBus.h"

namespace {

using desktoptest::FakeServer;
using desktoptest::PrivateBus;
using desktoptest::RunUntil;
using Strings = std::vector<std::string>;

class NotificationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    notifier_.reset();
    server_.reset();
    if (client_) g_object_unref(client_);
  }
  void Start(Strings capabilities = {"actions", "body"}) {
    server_ = std::make_unique<FakeServer>(bus_, std::move(capabilities));
    ASSERT_TRUE(server_->owned());
    client_ = bus_.Connect();
    notifier_ = std::make_unique<desktop::Notifier>(client_);
  }
  // Shows a notification whose action counts its runs, and waits until
  // the server has it.
  void ShowCounted(const std::string& summary = "Scan finished") {
    const std::size_t before = server_->notified.size();
    notifier_->Show(summary, "12 objects checked, 1 infected", "Show the window",
                    [this] { ++actions_; });
    ASSERT_TRUE(RunUntil([&] { return server_->notified.size() > before && !notifier_->Busy(); }));
    ASSERT_TRUE(notifier_->Shown());
  }
  // Lets whatever the server sent arrive: the bus passes it on before it
  // answers a later call.
  void Settle() {
    GVariant* reply = g_dbus_connection_call_sync(
        client_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    RunUntil([] { return !g_main_context_pending(nullptr); });
  }

  PrivateBus bus_;
  std::unique_ptr<FakeServer> server_;
  GDBusConnection* client_ = nullptr;
  std::unique_ptr<desktop::Notifier> notifier_;
  int actions_ = 0;
};

TEST_F(NotificationTest, TheServerGetsTheTextsOneActionAndTheProgramsEntry) {
  const struct {
    const char* what;
    Strings capabilities;
    const char* body;
  } cases[] = {
      {"plain text", {"actions", "body"}, "3 infected in <a&b>"},
      {"markup", {"actions", "body", "body-markup"}, "3 infected in &lt;a&amp;b&gt;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    Start(c.capabilities);
    notifier_->Show("Scan finished", "3 infected in <a&b>", "Show the window", [] {});
    ASSERT_TRUE(RunUntil([&] { return !server_->notified.empty() && !notifier_->Busy(); }));
    const FakeServer::Notification& n = server_->notified.at(0);
    EXPECT_EQ(n.app, "VantorGUI_Unix");
    EXPECT_EQ(n.icon, "vantorgui");
    EXPECT_EQ(n.summary, "Scan finished");
    EXPECT_EQ(n.body, c.body);
    EXPECT_EQ(n.actions, (Strings{"default", "Show the window"}));
    EXPECT_EQ(n.desktop_entry, "VantorGUI_Unix");
    EXPECT_EQ(n.replaces, 0u);
    EXPECT_EQ(n.timeout, -1);
    EXPECT_TRUE(notifier_->Shown());
  }
}

TEST_F(NotificationTest, TheActionRunsOnceWhenTheUserPicksIt) {
  Start();
  ShowCounted();
  const guint32 id = server_->notified.back().id;
  // Another program's notification, and another key of ours: not ours.
  server_->InvokeAction(id + 100, "default");
  server_->InvokeAction(id, "settings");
  Settle();
  EXPECT_EQ(actions_, 0);
  server_->InvokeAction(id, "default");
  ASSERT_TRUE(RunUntil([&] { return actions_ > 0; }));
  server_->InvokeAction(id, "default");
  Settle();
  EXPECT_EQ(actions_, 1);
  server_->Closed(id, 2);
  ASSERT_TRUE(RunUntil([&] { return !notifier_->Shown(); }));
}

TEST_F(NotificationTest, OnceClosedItsActionNoLongerRuns) {
  Start();
  ShowCounted();
  guint32 id = server_->notified.back().id;
  // Closed by the user or by its time running out.
  server_->Closed(id, 1);
  ASSERT_TRUE(RunUntil([&] { return !notifier_->Shown(); }));
  server_->InvokeAction(id, "default");
  Settle();
  EXPECT_EQ(actions_, 0);

  // Withdrawn by the program (its window came to the front).
  ShowCounted();
  id = server_->notified.back().id;
  notifier_->Close();
  EXPECT_FALSE(notifier_->Shown());
  ASSERT_TRUE(RunUntil([&] { return !server_->closed.empty(); }));
  EXPECT_EQ(server_->closed, std::vector<guint32>{id});
  server_->InvokeAction(id, "default");
  Settle();
  EXPECT_EQ(actions_, 0);
}

TEST_F(NotificationTest, ANewNotificationTakesThePlaceOfTheOneShown) {
  Start();
  ShowCounted("Scan finished");
  const guint32 first = server_->notified.back().id;
  ShowCounted("Scan stopped");
  EXPECT_EQ(server_->notified.back().replaces, first);

  // Two at once: the second waits for the first's id and replaces it, and
  // only the second's action runs.
  server_->Closed(first, 1);
  ASSERT_TRUE(RunUntil([&] { return !notifier_->Shown(); }));
  int older = 0, newer = 0;
  notifier_->Show("one", "", "Show", [&] { ++older; });
  notifier_->Show("two", "", "Show", [&] { ++newer; });
  ASSERT_TRUE(RunUntil([&] { return server_->notified.size() == 4 && !notifier_->Busy(); }));
  EXPECT_EQ(server_->notified[2].replaces, 0u);
  EXPECT_EQ(server_->notified[3].replaces, server_->notified[2].id);
  server_->InvokeAction(server_->notified[3].id, "default");
  ASSERT_TRUE(RunUntil([&] { return newer > 0; }));
  EXPECT_EQ(older, 0);

  // Closed while on its way: withdrawn as soon as it is shown.
  notifier_->Show("three", "", "Show", [] {});
  notifier_->Close();
  ASSERT_TRUE(RunUntil([&] { return server_->closed.size() == 1 && !notifier_->Busy(); }));
  EXPECT_EQ(server_->closed.back(), server_->notified.back().id);
  EXPECT_FALSE(notifier_->Shown());
}

TEST_F(NotificationTest, WithoutAServerNothingHappensUntilOneComes) {
  client_ = bus_.Connect();
  notifier_ = std::make_unique<desktop::Notifier>(client_);
  notifier_->Show("Scan finished", "body", "Show", [this] { ++actions_; });
  ASSERT_TRUE(RunUntil([&] { return !notifier_->Busy(); }));
  EXPECT_FALSE(notifier_->Shown());

  server_ = std::make_unique<FakeServer>(bus_, Strings{"actions"});
  EXPECT_TRUE(server_->notified.empty());
  ShowCounted();
  EXPECT_EQ(server_->notified.size(), 1u);
  EXPECT_EQ(server_->notified[0].replaces, 0u);
}

TEST_F(NotificationTest, WithoutABusNothingIsShown) {
  desktop::Notifier alone(nullptr);
  alone.Show("Scan finished", "body", "Show", [] {});
  alone.Close();
  EXPECT_FALSE(alone.Busy());
  EXPECT_FALSE(alone.Shown());
}

TEST_F(NotificationTest, ANotifierThatGoesTakesItsNotificationWithIt) {
  Start();
  ShowCounted();
  const guint32 id = server_->notified.back().id;
  notifier_.reset();
  ASSERT_TRUE(RunUntil([&] { return !server_->closed.empty(); }));
  EXPECT_EQ(server_->closed, std::vector<guint32>{id});

  // Gone while its call is on the way: the late answer finds nobody.
  notifier_ = std::make_unique<desktop::Notifier>(client_);
  notifier_->Show("late", "", "Show", [this] { ++actions_; });
  notifier_.reset();
  Settle();
  EXPECT_EQ(actions_, 0);
}

}  // namespace

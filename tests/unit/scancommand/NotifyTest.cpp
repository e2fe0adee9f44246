// A scan with detections and --notify tells them on the desktop, through
// the notification server of the session bus when one is there; the
// notification stays when the command has ended.
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <sys/wait.h>

#include "CommandFixture.h"
#include "tests/unit/desktop/NotificationServer.h"
#include "tests/unit/desktop/PrivateBus.h"

namespace scancommandtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs the command to its end while this process serves the bus.
Finished RunServing(std::unique_ptr<Running> command) {
  std::optional<Finished> f;
  if (desktoptest::RunUntil([&] { return (f = command->Ended()).has_value(); })) return *f;
  ADD_FAILURE() << "vantor-scan did not end";
  return command->Wait();
}

class NotifyTest : public ScanCommandTest {
 protected:
  desktoptest::PrivateBus bus_;
  desktoptest::FakeServer server_{bus_, {"body", "actions"}};
  // The bus's socket, from its address "unix:path=...,guid=...".
  std::string Socket() const {
    std::string path = bus_.address().substr(bus_.address().find('=') + 1);
    return path.substr(0, path.find(','));
  }
};

TEST_F(NotifyTest, DetectionsAreToldOnTheDesktop) {
  ASSERT_TRUE(server_.owned());
  Tree("file bad.txt sig:Vt.Cli.Plain\nfile clean.txt \"clean\"\n");
  env_["DBUS_SESSION_BUS_ADDRESS"] = bus_.address();
  const Finished f = RunServing(Start({"--scheduled", "--notify", "--quiet", tree_.path()}));
  EXPECT_EQ(f.status, 1);
  ASSERT_EQ(server_.notified.size(), 1u);
  EXPECT_EQ(server_.notified[0].summary, "The scan found 1 detection");
  EXPECT_THAT(server_.notified[0].body, HasSubstr("Scan finished: 2 objects checked, 1 detection"));
  EXPECT_THAT(server_.notified[0].actions, ElementsAre("default", "OK"));
  // It stays on screen after the command.
  EXPECT_THAT(server_.closed, IsEmpty());
}

TEST_F(NotifyTest, TheBusIsFoundInTheRuntimeFolder) {
  Tree("file bad.txt sig:Vt.Cli.Plain\n");
  const std::string socket = Socket();
  env_["XDG_RUNTIME_DIR"] = socket.substr(0, socket.rfind('/'));
  ASSERT_EQ(socket.substr(socket.rfind('/')), "/bus");
  EXPECT_EQ(RunServing(Start({"--notify", tree_.path()})).status, 1);
  EXPECT_EQ(server_.notified.size(), 1u);
}

TEST_F(NotifyTest, NothingIsToldWithoutDetectionsOrWithoutBeingAsked) {
  Tree("file bad.txt sig:Vt.Cli.Plain\nfile clean.txt \"clean\"\n");
  env_["DBUS_SESSION_BUS_ADDRESS"] = bus_.address();
  EXPECT_EQ(RunServing(Start({"--notify", tree_ / "clean.txt"})).status, 0);
  EXPECT_EQ(RunServing(Start({tree_ / "bad.txt"})).status, 1);
  EXPECT_THAT(server_.notified, IsEmpty());
}

// Cron gives no session: the command neither waits for one nor starts one.
TEST_F(NotifyTest, WithoutASessionBusTheRunEndsAsUsual) {
  Tree("file bad.txt sig:Vt.Cli.Plain\n");
  const Finished f = RunServing(Start({"--notify", tree_.path()}));
  EXPECT_EQ(f.status, 1);
  EXPECT_THAT(server_.notified, IsEmpty());
  EXPECT_EQ(History().size(), 1u);
}

}  // namespace
}  // namespace scancommandtest

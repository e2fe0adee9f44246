// A scan with detections and --notify tells them on the desktop, through
// the notification server of the session bus when one is there; the
// notification stays when the command has ended.
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <sys/wait.h>

#include "CommandFixture.h"
#include "tests/unit/desktop/PrivateBus.h"

namespace scancommandtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const char kInterfaceXml[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='Notify'>"
    "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

// Notes what it is asked to show and to close.
class Server {
 public:
  struct Shown {
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
  };

  explicit Server(const desktoptest::PrivateBus& bus) : bus_(bus.Connect()) {
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
    static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
    object_ =
        g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications",
                                          info->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(info);
    owner_ = g_bus_own_name_on_connection(
        bus_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, gpointer self) {
          static_cast<Server*>(self)->owned_ = true;
        },
        nullptr, this, nullptr);
    desktoptest::RunUntil([this] { return owned_; });
  }
  ~Server() {
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(bus_, object_);
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }

  bool owned() const { return owned_; }
  std::vector<Shown> shown;
  int closed = 0;

 private:
  static void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* server = static_cast<Server*>(self);
    if (g_strcmp0(method, "GetCapabilities") == 0) {
      const char* caps[] = {"body", "actions", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (g_strcmp0(method, "Notify") == 0) {
      Shown n;
      const char *app, *icon, *summary, *body;
      guint32 replaces = 0;
      gint timeout = 0;
      GVariantIter* actions = nullptr;
      GVariant* hints = nullptr;
      g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                    &actions, &hints, &timeout);
      n.summary = summary;
      n.body = body;
      const char* action = nullptr;
      while (g_variant_iter_next(actions, "&s", &action)) n.actions.push_back(action);
      g_variant_iter_free(actions);
      g_variant_unref(hints);
      server->shown.push_back(n);
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(u)", guint32(server->shown.size())));
    } else {
      ++server->closed;
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  GDBusConnection* bus_;
  guint object_ = 0;
  guint owner_ = 0;
  bool owned_ = false;
};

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
  Server server_{bus_};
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
  ASSERT_EQ(server_.shown.size(), 1u);
  EXPECT_EQ(server_.shown[0].summary, "The scan found 1 detection");
  EXPECT_THAT(server_.shown[0].body, HasSubstr("Scan finished: 2 objects checked, 1 detection"));
  EXPECT_THAT(server_.shown[0].actions, ElementsAre("default", "OK"));
  // It stays on screen after the command.
  EXPECT_EQ(server_.closed, 0);
}

TEST_F(NotifyTest, TheBusIsFoundInTheRuntimeFolder) {
  Tree("file bad.txt sig:Vt.Cli.Plain\n");
  const std::string socket = Socket();
  env_["XDG_RUNTIME_DIR"] = socket.substr(0, socket.rfind('/'));
  ASSERT_EQ(socket.substr(socket.rfind('/')), "/bus");
  EXPECT_EQ(RunServing(Start({"--notify", tree_.path()})).status, 1);
  EXPECT_EQ(server_.shown.size(), 1u);
}

TEST_F(NotifyTest, NothingIsToldWithoutDetectionsOrWithoutBeingAsked) {
  Tree("file bad.txt sig:Vt.Cli.Plain\nfile clean.txt \"clean\"\n");
  env_["DBUS_SESSION_BUS_ADDRESS"] = bus_.address();
  EXPECT_EQ(RunServing(Start({"--notify", tree_ / "clean.txt"})).status, 0);
  EXPECT_EQ(RunServing(Start({tree_ / "bad.txt"})).status, 1);
  EXPECT_THAT(server_.shown, IsEmpty());
}

// Cron gives no session: the command neither waits for one nor starts one.
TEST_F(NotifyTest, WithoutASessionBusTheRunEndsAsUsual) {
  Tree("file bad.txt sig:Vt.Cli.Plain\n");
  const Finished f = RunServing(Start({"--notify", tree_.path()}));
  EXPECT_EQ(f.status, 1);
  EXPECT_THAT(server_.shown, IsEmpty());
  EXPECT_EQ(History().size(), 1u);
}

}  // namespace
}  // namespace scancommandtest

/*
 * Plays the desktop's notification service on a private bus, so that a test can see what a program
 * sends and answer as a user would. The constructor publishes the object and then asks for the bus
 * name; after that OnCall answers method calls and records them in notified and closed. In the
 * other direction InvokeAction and Closed build the arguments of a signal and pass them to Emit.
 * Calls and the grant of the name arrive through the GLib main context, so it has to run for them
 * to be handled.
 */
#include "tests/unit/desktop/NotificationServer.h"

#include <utility>

namespace desktoptest {

namespace {

// Serves both as the bus name to own and as the interface name of the signals.
constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";

// GDBus checks incoming calls against this description and refuses unknown methods or wrong
// argument types itself, so OnCall can unpack its parameters without checking them.
const char kInterfaceXml[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='Notify'>"
    "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetServerInformation'>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

}  // namespace

FakeServer::FakeServer(const PrivateBus& bus, Strings capabilities)
    : capabilities_(std::move(capabilities)), bus_(bus.Connect()) {
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
  // The object is registered before the name is requested, so a client that sees the name finds
  // the object already there.
  object_ = g_dbus_connection_register_object(bus_, kPath, info->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
  g_dbus_node_info_unref(info);
  owner_ = g_bus_own_name_on_connection(
      bus_, kName, G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer self) {
        static_cast<FakeServer*>(self)->owned_ = true;
      },
      nullptr, this, nullptr);
  RunUntil([this] { return owned_; });
}

FakeServer::~FakeServer() {
  // The name and the object are given up while the connection is still open, since both belong to
  // it.
  g_bus_unown_name(owner_);
  g_dbus_connection_unregister_object(bus_, object_);
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

void FakeServer::Emit(const char* signal, GVariant* parameters) {
  // The null destination makes this a broadcast. The call takes over the floating `parameters`, so
  // they are not freed here.
  g_dbus_connection_emit_signal(bus_, nullptr, kPath, kName, signal, parameters, nullptr);
  // Once the bus answers this, it has passed the signal on.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
      nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
}

void FakeServer::InvokeAction(guint32 id, const char* key) {
  Emit("ActionInvoked", g_variant_new("(us)", id, key));
}

void FakeServer::Closed(guint32 id, guint32 reason) {
  Emit("NotificationClosed", g_variant_new("(uu)", id, reason));
}

void FakeServer::OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* server = static_cast<FakeServer*>(self);
  if (g_strcmp0(method, "GetCapabilities") == 0) {
    GVariantBuilder caps;
    g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
    for (const std::string& cap : server->capabilities_) {
      g_variant_builder_add(&caps, "s", cap.c_str());
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &caps));
  } else if (g_strcmp0(method, "Notify") == 0) {
    Notification n;
    const char *app, *icon, *summary, *body;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    // The strings are borrowed from `parameters` and are copied below; the iterator and the hints
    // are owned here and have to be released.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &n.replaces, &icon, &summary, &body,
                  &actions, &hints, &n.timeout);
    n.app = app;
    n.icon = icon;
    n.summary = summary;
    n.body = body;
    const char* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) n.actions.push_back(action);
    g_variant_iter_free(actions);
    const char* entry = nullptr;
    // The text belongs to `hints`, so it is copied before they are released. Without the hint,
    // desktop_entry is left alone.
    if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) n.desktop_entry = entry;
    g_variant_unref(hints);
    // A replacement keeps its id and a new notification takes the next one: with last_id_ at 4,
    // replaces 0 gives 5, while replaces 2 gives 2 and leaves the counter at 4. Either way the
    // call is added to the list.
    n.id = n.replaces ? n.replaces : ++server->last_id_;
    server->notified.push_back(n);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", n.id));
  } else if (g_strcmp0(method, "CloseNotification") == 0) {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    server->closed.push_back(id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Sent after the reply on the same connection, so the caller sees its call answered before the
    // signal.
    server->Closed(id, 3);
  } else {
    // Only GetServerInformation gets here, as it is the one other method in the description.
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "fake", "vt", "1", "1.2"));
  }
}

}  // namespace desktoptest

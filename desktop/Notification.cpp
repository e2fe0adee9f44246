#include "desktop/Notification.h"

#include <memory>
#include <utility>

#include "config/OwnedText.h"

namespace desktop {

namespace {

constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
// The action a server runs when the notification itself is clicked.
constexpr char kDefaultAction[] = "default";

struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantDeleter>;

}  // namespace

Notifier::Notifier(GDBusConnection* bus) {
  if (!bus) return;
  bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
  cancellable_ = g_cancellable_new();
  subscription_ =
      g_dbus_connection_signal_subscribe(bus_, kName, kInterface, nullptr, kPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, this, nullptr);
}

Notifier::~Notifier() {
  if (!bus_) return;
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  // Its action could no longer reach anybody.
  if (id_ != 0) {
    g_dbus_connection_call(bus_, kName, kPath, kInterface, "CloseNotification",
                           g_variant_new("(u)", id_), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                           nullptr, nullptr, nullptr);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }
  g_object_unref(bus_);
}

void Notifier::Show(const std::string& summary, const std::string& body,
                    const std::string& action_label, Action on_action) {
  if (!bus_) return;
  Request request{summary, body, action_label, std::move(on_action)};
  close_when_shown_ = false;
  // One call at a time: the next replaces what the one on its way shows.
  if (busy_) {
    queued_ = std::move(request);
    return;
  }
  Send(std::move(request));
}

void Notifier::Close() {
  if (!bus_) return;
  queued_.reset();
  if (busy_) {
    // The server is about to show it; withdraw it once it has said its id.
    close_when_shown_ = true;
    return;
  }
  action_ = nullptr;
  if (id_ == 0) return;
  g_dbus_connection_call(bus_, kName, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", id_), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         cancellable_, nullptr, nullptr);
  id_ = 0;
}

void Notifier::Send(Request request) {
  busy_ = true;
  current_ = std::move(request);
  if (body_markup_) {
    SendNotify();
    return;
  }
  // A server that is not running but can be started on demand is started
  // by the bus (Xfce's is); without any, the bus answers at once that
  // nobody has the name, and nothing is shown.
  g_dbus_connection_call(bus_, kName, kPath, kInterface, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                         OnCapabilities, this);
}

GVariant* Notifier::TakeReply(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    // After a cancel the notifier may be gone; any other failure (no
    // server) ends the call as if nothing had been asked.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (!cancelled) static_cast<Notifier*>(self)->Finish();
  }
  return reply;
}

void Notifier::OnCapabilities(GObject* source, GAsyncResult* result, gpointer self) {
  Variant reply(TakeReply(source, result, self));
  if (!reply) return;
  auto* notifier = static_cast<Notifier*>(self);
  const char** caps = nullptr;
  g_variant_get(reply.get(), "(^a&s)", &caps);
  bool markup = false;
  for (const char** cap = caps; cap && *cap; ++cap) {
    if (g_strcmp0(*cap, "body-markup") == 0) markup = true;
  }
  g_free(caps);
  notifier->body_markup_ = markup;
  notifier->SendNotify();
}

void Notifier::SendNotify() {
  // A server that reads markup would take a "<" or "&" of a file name
  // for it.
  OwnedText escaped(*body_markup_ ? g_markup_escape_text(current_.body.c_str(), -1)
                                  : g_strdup(current_.body.c_str()));
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", current_.action_label.c_str());
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Lets the desktop show the program's name and icon and group its
  // notifications.
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("VantorGUI_Unix"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  g_dbus_connection_call(
      bus_, kName, kPath, kInterface, "Notify",
      g_variant_new("(susssasa{sv}i)", "VantorGUI_Unix", id_, "vantorgui", current_.summary.c_str(),
                    escaped.get(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, OnNotified, this);
}

void Notifier::OnNotified(GObject* source, GAsyncResult* result, gpointer self) {
  Variant reply(TakeReply(source, result, self));
  if (!reply) return;
  auto* notifier = static_cast<Notifier*>(self);
  guint32 id = 0;
  g_variant_get(reply.get(), "(u)", &id);
  notifier->id_ = id;
  notifier->action_ = std::move(notifier->current_.on_action);
  notifier->Finish();
}

void Notifier::Finish() {
  busy_ = false;
  current_ = Request();
  if (close_when_shown_) {
    close_when_shown_ = false;
    Close();
  }
  if (queued_) {
    Request next = std::move(*queued_);
    queued_.reset();
    Send(std::move(next));
  }
}

void Notifier::OnSignal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                        GVariant* parameters, gpointer self) {
  auto* notifier = static_cast<Notifier*>(self);
  if (g_strcmp0(signal, "ActionInvoked") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const char* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    if (id == 0 || id != notifier->id_ || g_strcmp0(key, kDefaultAction) != 0) return;
    // Once only, even from a server that sends it twice; the action may
    // show a new notification, so it is taken out first.
    Action action = std::move(notifier->action_);
    notifier->action_ = nullptr;
    if (action) action();
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    if (id == 0 || id != notifier->id_) return;
    notifier->id_ = 0;
    notifier->action_ = nullptr;
  }
}

}  // namespace desktop

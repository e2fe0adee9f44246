// Desktop notifications through the session bus's notification server
// (org.freedesktop.Notifications): one notification at a time, with one
// action that calls the program back. Every call is asynchronous, so the
// window never waits for the server.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace desktop {

class Notifier {
 public:
  using Action = std::function<void()>;

  // `bus` is the session bus (SingleInstance::Connection()); with null
  // nothing is ever shown. The notifier keeps its own reference.
  explicit Notifier(GDBusConnection* bus);
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Shows `summary` and `body` with an action labelled `action_label`, in
  // place of the notification of ours still shown. When the user picks the
  // action (or the notification itself), `on_action` runs on the main loop,
  // at most once. Without a notification server nothing happens at all.
  void Show(const std::string& summary, const std::string& body, const std::string& action_label,
            Action on_action);

  // Withdraws the notification still shown; its action no longer runs.
  void Close();

  // Whether a notification of ours is on screen, as far as the server said.
  bool Shown() const { return id_ != 0; }
  // Whether a call to the server is still on its way.
  bool Busy() const { return busy_; }

 private:
  struct Request {
    std::string summary;
    std::string body;
    std::string action_label;
    Action on_action;
  };

  void Send(Request request);
  void SendNotify();
  void Finish();
  static GVariant* TakeReply(GObject* source, GAsyncResult* result, gpointer self);
  static void OnCapabilities(GObject* source, GAsyncResult* result, gpointer self);
  static void OnNotified(GObject* source, GAsyncResult* result, gpointer self);
  static void OnSignal(GDBusConnection* bus, const char* sender, const char* path,
                       const char* interface, const char* signal, GVariant* parameters,
                       gpointer self);

  GDBusConnection* bus_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  guint subscription_ = 0;
  // Whether the server takes markup in the body; asked once it answers.
  std::optional<bool> body_markup_;
  bool busy_ = false;
  bool close_when_shown_ = false;
  Request current_;
  std::optional<Request> queued_;
  std::uint32_t id_ = 0;
  Action action_;
};

}  // namespace desktop

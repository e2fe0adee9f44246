// A notification server of the test's own (org.freedesktop.Notifications)
// on a session bus of the test's own: it writes down what it is asked and
// sends the signals that a user's clicks would make a real one send.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "tests/unit/desktop/PrivateBus.h"

namespace desktoptest {

class FakeServer {
 public:
  using Strings = std::vector<std::string>;

  struct Notification {
    std::string app, icon, summary, body, desktop_entry;
    guint32 replaces = 0;
    Strings actions;
    int timeout = 0;
    guint32 id = 0;
  };

  // Owns the server's name on `bus` (waits until the bus says so) and
  // offers `capabilities`.
  FakeServer(const PrivateBus& bus, Strings capabilities);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  bool owned() const { return owned_; }

  // Sends a signal of the server's and waits until the bus has passed it on.
  void Emit(const char* signal, GVariant* parameters);
  void InvokeAction(guint32 id, const char* key);
  void Closed(guint32 id, guint32 reason);

  // Every Notify call, and every id the program asked to close, in order.
  std::vector<Notification> notified;
  std::vector<guint32> closed;

 private:
  static void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  Strings capabilities_;
  GDBusConnection* bus_;
  guint object_ = 0;
  guint owner_ = 0;
  bool owned_ = false;
  guint32 last_id_ = 40;
};

}  // namespace desktoptest

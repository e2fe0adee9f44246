// A session bus of the test's own: a dbus-daemon on a socket in a private
// folder, with no services to start on demand, ended by its pid.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <functional>
#include <string>

#include "tests/support/Files.h"

namespace desktoptest {

class PrivateBus {
 public:
  // Throws when the daemon does not start and say its address.
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }
  // A new connection of its own to the bus (the caller unrefs it).
  GDBusConnection* Connect() const;

 private:
  testsupport::TempDir dir_{"vt-desktop-bus"};
  GPid pid_ = 0;
  std::string address_;
};

// Runs the default main context until `done` is true or `seconds` pass;
// returns `done()`. The bound is for a hang only: a healthy run takes a
// small fraction of it.
bool RunUntil(const std::function<bool()>& done, double seconds = 60.0);

}  // namespace desktoptest

/*
 * Starts a dbus-daemon as a child process, learns its address from a pipe on its standard output,
 * and opens client connections to it. The constructor returns only with an address in hand, so
 * Connect needs no check of its own. The destructor body ends the daemon and waits for it before
 * the member dir_, which holds its socket, is destroyed. RunUntil turns the default main context
 * until a condition holds or time runs out.
 */
#include "tests/unit/desktop/PrivateBus.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace desktoptest {

PrivateBus::PrivateBus() {
  const std::string config = dir_ / "bus.conf";
  testsupport::WriteFile(config,
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                         "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                         "busconfig.dtd\">\n"
                         "<busconfig>\n"
                         "  <type>session</type>\n"
                         "  <listen>unix:path=" +
                             (dir_ / "bus") +
                             "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n");
  const std::string config_arg = "--config-file=" + config;
  // --nofork keeps pid_ the daemon's own, so kill and waitpid reach it; --print-address=1 writes
  // the address to the descriptor that is the pipe `out`.
  const char* argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=1",
                        nullptr};
  int out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(
          nullptr, const_cast<char**>(argv), nullptr,
          // As root it says on every start that it cannot raise
          // its file limit, which is of no matter here.
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                   G_SPAWN_STDERR_TO_DEV_NULL),
          nullptr, nullptr, &pid_, nullptr, &out, nullptr, &error)) {
    std::string why = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start dbus-daemon: " + why);
  }
  // The daemon prints its address once it listens.
  std::string line;
  const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (line.find('\n') == std::string::npos && g_get_monotonic_time() < deadline) {
    struct pollfd fd = {out, POLLIN, 0};
    // A quiet 100 ms only leads back to the deadline test, so a silent daemon cannot hold the
    // constructor in read.
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[256];
    // One read may bring just part of the address, so pieces are joined until a newline; 0 means
    // the output was closed, as when the daemon exits early.
    const ssize_t n = read(out, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(out);
  const std::string::size_type end = line.find('\n');
  if (end == std::string::npos) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("dbus-daemon said no address");
  }
  address_ = line.substr(0, end);
}

PrivateBus::~PrivateBus() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  g_spawn_close_pid(pid_);
}

GDBusConnection* PrivateBus::Connect() const {
  GError* error = nullptr;
  // Unlike g_bus_get_sync this gives a separate connection per call, and the message bus flag
  // makes GIO say Hello, which earns it a unique name.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    std::string why = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot connect to the test bus: " + why);
  }
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  return bus;
}

bool RunUntil(const std::function<bool()>& done, double seconds) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
  // Wakes the loop now and then, so that the deadline is seen even when
  // nothing happens.
  const guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  // Asked once more, as the condition may have come true in the last turn before the deadline;
  // `done` must bear repeated calls.
  return done();
}

}  // namespace desktoptest

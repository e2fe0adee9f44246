#include "cli/ScanNotice.h"

#include <glib/gi18n-lib.h>
#include <sys/stat.h>

#include <cstdlib>

#include "config/OwnedText.h"
#include "desktop/Notification.h"

namespace scancommand {

namespace {

// Long enough for a server that is started on demand, short enough for a
// command to end soon without one.
constexpr gint64 kWaitMicros = 10 * 1000 * 1000;

std::string Owned(gchar* text) {
  const OwnedText owned(text);
  return owned ? owned.get() : std::string();
}

}  // namespace

GDBusConnection* DesktopSessionBus() {
  std::string address;
  if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS"); given && *given) {
    address = given;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st;
    if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
      address = "unix:path=" + Owned(g_dbus_address_escape_value(socket.c_str()));
  }
  if (address.empty()) return nullptr;
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (error) g_error_free(error);
  return bus;
}

std::string NoticeSummary(const RunSummary& run) {
  return Owned(g_strdup_printf(ngettext("The scan found %lu detection",
                                        "The scan found %lu detections", run.counts.detections),
                               run.counts.detections));
}

std::string NoticeBody(const RunSummary& run) {
  return RunEndText(run) + "\n" + _("File > History… in the scanner's window shows the findings.");
}

void NotifyDetections(const RunSummary& run) {
  GDBusConnection* bus = DesktopSessionBus();
  if (!bus) return;
  // Kept to the end of the process: a notifier that goes withdraws what it
  // showed, and the notification is to stay after the command.
  static desktop::Notifier* notifier = nullptr;
  if (!notifier) notifier = new desktop::Notifier(bus);
  g_object_unref(bus);
  notifier->Show(NoticeSummary(run), NoticeBody(run), _("OK"), nullptr);
  // The timeout wakes the loop when the server never answers.
  bool late = false;
  const guint timeout = g_timeout_add(
      static_cast<guint>(kWaitMicros / 1000),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &late);
  while (notifier->Busy() && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(timeout);
}

}  // namespace scancommand

// Telling a run's detections on the desktop, from a command that has no
// window: through the session bus's notification server, when there is a
// session bus to reach (a scheduled scan under cron has none).
#pragma once

#include <gio/gio.h>

#include <string>

#include "scan/RunSummary.h"

namespace scancommand {

// The session bus of the user's desktop, or null when none is there. No
// bus is ever started for this: only one that runs already is used (the
// address in DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus).
GDBusConnection* DesktopSessionBus();

// The notification's summary and body for `run`.
std::string NoticeSummary(const RunSummary& run);
std::string NoticeBody(const RunSummary& run);

// Shows that `run` found something, and waits (a few seconds at most) until
// the server has it. The notification stays on screen after the command
// has ended.
void NotifyDetections(const RunSummary& run);

}  // namespace scancommand

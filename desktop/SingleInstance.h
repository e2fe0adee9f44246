// One window per user session: a second start hands its command line to
// the running program over the session bus and ends. Without a session bus
// every start runs on its own, as if it were the first.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "desktop/CommandLine.h"

namespace desktop {

// The bus name (and application id) of the real installation.
inline constexpr char kApplicationId[] = "example.vantor.VantorGUI_Unix";

// The application id of the installation under `root` (paths::Root: "" for
// the real one). A private root (a demo, a test installation) gets an id of
// its own, so that its start never hands its paths to the real program's
// window, nor the real program's to it.
std::string ApplicationIdFor(const std::string& root);

class SingleInstance {
 public:
  // Called on the main loop with each command line the program is given:
  // its own first, then each that a later start hands over. A later start
  // without paths (or an activation from the desktop) still arrives: the
  // window comes to the front for it.
  using Receiver = std::function<void(const CommandLine&)>;

  enum class Role {
    // This process shows the window; `receiver` hears its command lines.
    kPrimary,
    // The command line went to the running window; end with the status.
    kHandedOver,
  };

  explicit SingleInstance(std::string application_id = kApplicationId);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Call once, early in main, after the command line was parsed and before
  // the toolkit opens a display. As the primary, `first` reaches `receiver`
  // from the main loop once it runs, later command lines as they come.
  // Otherwise hands `first` over, waiting until the running window took
  // it, and sets `*exit_status` to what it answered (0).
  Role Start(const CommandLine& first, Receiver receiver, int* exit_status);

  // The session bus this instance is registered on; null without one (or
  // before Start). Shared with whatever else talks to the desktop.
  GDBusConnection* Connection() const;

 private:
  static gboolean DeliverFirst(gpointer self);
  void FlushFirst();
  static int OnCommandLine(GApplication* app, GApplicationCommandLine* command_line, gpointer self);
  static void OnActivate(GApplication* app, gpointer self);

  std::string id_;
  GApplication* app_ = nullptr;
  Receiver receiver_;
  CommandLine first_;
  guint first_source_ = 0;
};

}  // namespace desktop

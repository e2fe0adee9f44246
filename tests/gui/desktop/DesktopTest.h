// What the desktop tests of the main window share: a session bus of the
// test's own in place of the desktop's, a program started as a child
// process while this one's main loop runs, the whole program run in this
// process with a script of what the user does, and the window manager's
// view of the windows (which one is on top, which one has the focus).
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/unit/desktop/PrivateBus.h"

namespace desktoptest {

using Strings = std::vector<std::string>;

// A bus of the test's own is the session bus of this process while the
// object lives; without it the tests have none (the GUI tests' main).
class SessionBus {
 public:
  SessionBus();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  const PrivateBus& bus() const { return bus_; }
  // A connection of the test's own to it (the caller unrefs it).
  GDBusConnection* Connect() const { return bus_.Connect(); }

 private:
  PrivateBus bus_;
};

// A program started as a child of the test, its output in files; the
// test's main loop goes on while it runs (it may be waiting for this
// process to answer). Ended by its pid if it still runs at the end.
class AsyncChild {
 public:
  // `env` is the whole environment; the sanitizers' settings of the test
  // run are added.
  AsyncChild(const Strings& args, const Strings& env, const std::string& cwd);
  ~AsyncChild();
  AsyncChild(const AsyncChild&) = delete;
  AsyncChild& operator=(const AsyncChild&) = delete;

  // Runs the main loop until the child has ended (or `seconds` passed);
  // its exit status, -1 when it did not end in time or did not exit.
  int Wait(int seconds = 60);
  std::string Output() const { return testsupport::ReadFile(dir_ / "out"); }
  std::string Errors() const { return testsupport::ReadFile(dir_ / "err"); }

 private:
  testsupport::TempDir dir_{"vt-desktop-child"};
  GSubprocess* process_ = nullptr;
  // Set from the main loop once the child has been reaped; on the heap, so
  // that the wait's callback finds it where it was.
  std::unique_ptr<bool> ended_ = std::make_unique<bool>(false);
};

// The built program.
std::string ProgramFile();

// Runs the whole program in this process (VtMain) with `args` after the
// program's name. Once its window is shown, `script` runs from its main
// loop (and may run the loop itself, waiting for things); then the window
// is closed as its frame's close button closes it. Returns the exit
// status; a run that did not end is a failure of the test.
int RunProgram(const Strings& args, const std::function<void()>& script);

// Runs the main loop until `done` or the deadline; for the waits of a test.
bool WaitUntil(const std::function<bool()>& done, int seconds = 60);

// Gives `window` the input focus, as a click on it would, and waits until
// GTK knows it is the active window.
bool Focus(GtkWidget* window);
// Whether the X server stacks `upper` above `lower` (both top-level
// windows of this process; the test display runs no window manager).
bool StackedAbove(GtkWidget* upper, GtkWidget* lower);
// The X server's time now, as a launcher stamps a user's action.
guint32 ServerTime(GtkWidget* window);

// The ticks and paths of the main window's target list, "x path" or
// "- path" per row.
Strings TargetRows();

}  // namespace desktoptest

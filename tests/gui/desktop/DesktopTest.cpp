/*
 * Drives the program and its helper processes from a test while the GTK main loop keeps turning.
 * Child processes and timers report through flags, and the waiting functions run the loop until a
 * flag or condition holds, so callbacks arrive during a wait. RunProgram arms two timers before
 * entering VtMain: one plays the script once the window is mapped and then closes it, the other
 * ends a run that lasts too long. The remaining functions ask GTK or the X server for focus,
 * stacking, time and the rows of the target list.
 */
#include "tests/gui/desktop/DesktopTest.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "app/MainWindow.h"
#include "targets/FileList.h"
#include "tests/gui/GuiTestSupport.h"

// Last: Xlib's macros (None, Status, ...) would break the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace desktoptest {

SessionBus::SessionBus() {
  setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
}

SessionBus::~SessionBus() {
  // GDBus finds no usable transport in this value and fails to connect; with the variable unset it
  // would look for the desktop's bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

AsyncChild::AsyncChild(const Strings& args, const Strings& env, const std::string& cwd) {
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
  std::vector<const char*> environment;
  Strings sanitizers;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = getenv(name)) sanitizers.push_back(std::string(name) + "=" + value);
  }
  // Only pointers are stored here, so `sanitizers` must be complete first: growing it could move
  // its strings. Both lists have to outlive the spawn.
  for (const std::string& e : env) environment.push_back(e.c_str());
  for (const std::string& e : sanitizers) environment.push_back(e.c_str());
  environment.push_back(nullptr);
  g_subprocess_launcher_set_environ(launcher, const_cast<char**>(environment.data()));
  g_subprocess_launcher_set_cwd(launcher, cwd.c_str());
  g_subprocess_launcher_set_stdout_file_path(launcher, (dir_ / "out").c_str());
  g_subprocess_launcher_set_stderr_file_path(launcher, (dir_ / "err").c_str());
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  g_object_unref(launcher);
  if (!process_) {
    ADD_FAILURE() << "cannot start " << args.at(0) << ": " << error->message;
    g_error_free(error);
    return;
  }
  g_subprocess_wait_async(
      process_, nullptr,
      [](GObject*, GAsyncResult*, gpointer ended) { *static_cast<bool*>(ended) = true; },
      ended_.get());
}

AsyncChild::~AsyncChild() {
  if (!process_) return;
  // The pending callback writes through the pointer held by `ended_`, so a killed child is waited
  // for before the members go.
  if (!*ended_) {
    g_subprocess_force_exit(process_);
    WaitUntil([this] { return *ended_; });
  }
  g_object_unref(process_);
}

int AsyncChild::Wait(int seconds) {
  if (!process_ || !WaitUntil([this] { return *ended_; }, seconds)) return -1;
  // A child ended by a signal has no exit status to read, hence -1.
  if (!g_subprocess_get_if_exited(process_)) return -1;
  return g_subprocess_get_exit_status(process_);
}

std::string ProgramFile() {
  return VT_PROGRAM;
}

namespace {

struct Run {
  const std::function<void()>* script;
  bool started = false;
  bool timed_out = false;
};

gboolean PlayWhenShown(gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (!VantorScannerMainWindow || !gtk_widget_get_mapped(VantorScannerMainWindow)) return TRUE;
  // GLib does not dispatch a source again while its callback runs, so a script that runs the loop
  // is not started a second time.
  run->started = true;
  (*run->script)();
  if (!VantorScannerMainWindow) return FALSE;
  // What the window manager sends when the frame's close button is hit.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // Freeing the event drops a reference to its window, so the event is given one of its own.
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(VantorScannerMainWindow)));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
  return FALSE;
}

gboolean GiveUp(gpointer data) {
  static_cast<Run*>(data)->timed_out = true;
  if (gtk_main_level() > 0) gtk_main_quit();
  return FALSE;
}

}  // namespace

int RunProgram(const Strings& args, const std::function<void()>& script) {
  Strings all{"VantorGUI_Unix"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  Run run{&script};
  const guint player = g_timeout_add(20, PlayWhenShown, &run);
  const guint guard = g_timeout_add_seconds(300, GiveUp, &run);
  const int status = VtMain(static_cast<int>(all.size()), argv.data());
  // A timer whose callback returned FALSE is already gone, and GLib complains about removing an
  // unknown id. Each flag tells whether its timer has fired.
  if (!run.started) g_source_remove(player);
  if (!run.timed_out) g_source_remove(guard);
  EXPECT_TRUE(run.started) << "the window never showed";
  EXPECT_FALSE(run.timed_out) << "the program did not end";
  if (VantorScannerMainWindow) gtk_widget_destroy(VantorScannerMainWindow);
  guitest::Drain();
  return status;
}

bool WaitUntil(const std::function<bool()>& done, int seconds) {
  // Wakes the loop now and then, so that the deadline is seen even when
  // nothing happens.
  const guint tick = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const bool ok = guitest::WaitFor(done, std::chrono::seconds(seconds));
  g_source_remove(tick);
  return ok;
}

bool Focus(GtkWidget* window) {
  gtk_window_present(GTK_WINDOW(window));
  return WaitUntil([window] { return gtk_window_is_active(GTK_WINDOW(window)) != FALSE; });
}

bool StackedAbove(GtkWidget* upper, GtkWidget* lower) {
  Display* display = gdk_x11_get_default_xdisplay();
  // Makes the server process the requests sent so far, so that the query sees their effect on the
  // stacking.
  XSync(display, False);
  const Window up = GDK_WINDOW_XID(gtk_widget_get_window(upper));
  const Window down = GDK_WINDOW_XID(gtk_widget_get_window(lower));
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, gdk_x11_get_default_root_xwindow(), &root, &parent, &children, &count))
    return false;
  // Bottom first.
  int up_at = -1;
  // -1 means not found among the root's direct children, which makes the answer false. With
  // children {lower, other, upper} the indices are 2 and 0, so `upper` is above.
  int down_at = -1;
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == up) up_at = static_cast<int>(i);
    if (children[i] == down) down_at = static_cast<int>(i);
  }
  if (children) XFree(children);
  return up_at >= 0 && down_at >= 0 && up_at > down_at;
}

guint32 ServerTime(GtkWidget* window) {
  return gdk_x11_get_server_time(gtk_widget_get_window(window));
}

Strings TargetRows() {
  Strings rows;
  GtkTreeModel* model = gtk_tree_view_get_model(GetFileView());
  GtkTreeIter iter;
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    gboolean ticked = FALSE;
    gchar* path = nullptr;
    // The model hands out a copy of the string, freed below; a null path leaves just the tick mark
    // and blank.
    gtk_tree_model_get(model, &iter, 0, &ticked, 1, &path, -1);
    rows.push_back(std::string(ticked ? "x " : "- ") + (path ? path : ""));
    g_free(path);
  }
  return rows;
}

}  // namespace desktoptest

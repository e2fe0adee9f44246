// vt-bench-startup: from exec to the first window of a program mapped, and
// to that window answering, watched from outside on the X display.
//
//   vt-bench-startup RESULTS APP BARE
//
// "Mapped" is the MapNotify of the program's first top-level window (found
// by its _NET_WM_PID); "answering" is the reply to a _NET_WM_PING sent
// right after the map, which the toolkit gives from its main loop, so it
// comes only once the start-up work that follows the map is done. Both
// programs get the same environment (HOME holds the settings the program
// reads).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/Bench.h"

namespace {

struct Startup {
  double mapped = 0;     // seconds from spawn to MapNotify
  double answering = 0;  // seconds from spawn to the ping's reply
};

class XWatch {
 public:
  XWatch() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    root_ = DefaultRootWindow(display_);
    pid_ = XInternAtom(display_, "_NET_WM_PID", False);
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    ping_ = XInternAtom(display_, "_NET_WM_PING", False);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~XWatch() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Runs `argv` and measures its start; false on timeout or failure.
  bool Measure(const std::vector<std::string>& argv, Startup& out) {
    Drop();
    const bench::Spawned child = bench::Spawn(argv, "/dev/null");
    if (child.pid < 0) return false;
    Window window = 0;
    const double deadline = child.started + 60;
    bool answered = false;
    while (!answered && bench::Now() < deadline) {
      XEvent event;
      if (!Next(event, deadline)) break;
      if (event.type == MapNotify && !window && !event.xmap.override_redirect &&
          PidOf(event.xmap.window) == child.pid) {
        window = event.xmap.window;
        out.mapped = bench::Now() - child.started;
        Ping(window);
      } else if (event.type == ClientMessage && window &&
                 event.xclient.message_type == protocols_ &&
                 static_cast<Atom>(event.xclient.data.l[0]) == ping_ &&
                 static_cast<Window>(event.xclient.data.l[2]) == window) {
        out.answering = bench::Now() - child.started;
        answered = true;
      }
    }
    kill(child.pid, SIGTERM);
    bench::Wait(child.pid);
    return answered;
  }

 private:
  // Forgets events of earlier runs.
  void Drop() {
    XSync(display_, False);
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  bool Next(XEvent& event, double deadline) {
    while (!XPending(display_)) {
      const double left = deadline - bench::Now();
      if (left <= 0) return false;
      pollfd fd = {ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left * 1000) + 1);
    }
    XNextEvent(display_, &event);
    return true;
  }

  long PidOf(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, window, pid_, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32 && items == 1)
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
  }

  void Ping(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping_);
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

  Display* display_;
  Window root_ = 0;
  Atom pid_ = None, protocols_ = None, ping_ = None;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: vt-bench-startup RESULTS APP BARE\n", stderr);
    return 2;
  }
  XWatch display;
  if (!display.ok()) {
    std::fputs("vt-bench-startup: no display (run it under xvfb-run -a)\n", stderr);
    return 1;
  }
  Startup app, bare;
  if (!display.Measure({argv[3]}, bare) || !display.Measure({argv[2]}, app)) {
    std::fputs("vt-bench-startup: a program did not map and answer in time\n", stderr);
    return 1;
  }
  bench::Results r;
  r.Set("app_mapped_s", app.mapped);
  r.Set("app_answering_s", app.answering);
  r.Set("bare_mapped_s", bare.mapped);
  r.Set("bare_answering_s", bare.answering);
  r.Set("ratio_mapped", app.mapped / bare.mapped);
  r.Set("ratio_answering", app.answering / bare.answering);
  return r.Append(argv[1]) ? 0 : 1;
}

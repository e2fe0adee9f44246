"""A notification server of the test's own on the session's bus
(org.freedesktop.Notifications): it writes down what it is asked to show
and sends the signals a user's click makes a real one send. It answers
from a thread of its own, so that the test may wait as it likes."""

import subprocess
import threading

from gi.repository import Gio, GLib

from . import wait

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
XML = """<node><interface name='org.freedesktop.Notifications'>
<method name='GetCapabilities'><arg type='as' direction='out'/></method>
<method name='Notify'>
<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>
<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>
<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>
<arg type='u' direction='out'/></method>
<method name='CloseNotification'><arg type='u' direction='in'/></method>
<method name='GetServerInformation'>
<arg type='s' direction='out'/><arg type='s' direction='out'/>
<arg type='s' direction='out'/><arg type='s' direction='out'/></method>
<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>
<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>
</interface></node>"""


class Server:
    def __init__(self):
        self.notified = []  # (id, summary, body, actions) of every Notify
        self.closed = []
        self._lock = threading.Lock()
        self._owned = threading.Event()
        self._context = GLib.MainContext()
        self._loop = GLib.MainLoop(self._context)
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        if not self._owned.wait(30):
            raise AssertionError("the test's notification server did not get its name")

    def _run(self):
        self._context.push_thread_default()
        address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self.bus.set_exit_on_close(False)
        node = Gio.DBusNodeInfo.new_for_xml(XML)
        self._object = self.bus.register_object(PATH, node.interfaces[0], self._call, None, None)
        self._owner = Gio.bus_own_name_on_connection(
            self.bus, NAME, Gio.BusNameOwnerFlags.NONE, lambda *_: self._owned.set(), None)
        self._loop.run()
        Gio.bus_unown_name(self._owner)
        self.bus.unregister_object(self._object)
        self.bus.close_sync(None)
        self._context.pop_thread_default()

    def _call(self, bus, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
            with self._lock:
                nid = replaces or 100 + len(self.notified)
                self.notified.append((nid, summary, body, list(actions)))
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        elif method == "CloseNotification":
            with self._lock:
                self.closed.append(parameters.unpack()[0])
            invocation.return_value(None)
        else:
            invocation.return_value(GLib.Variant("(ssss)", ("e2e", "vt", "1", "1.2")))

    def shown(self):
        with self._lock:
            return list(self.notified)

    def invoke(self, nid, key="default"):
        """What a real server sends when the user picks the notification."""
        self.bus.emit_signal(None, PATH, NAME, "ActionInvoked", GLib.Variant("(us)", (nid, key)))
        self.bus.flush_sync(None)

    def stop(self):
        self._context.invoke_full(GLib.PRIORITY_DEFAULT, self._loop.quit)
        self._thread.join(10)


def focus(title):
    """Gives the input focus to the top-level window titled `title`, once it
    is shown (the display runs no window manager: as a click would). Found
    by its title: a program of the X toolkit does not name its process on
    its window."""
    def shown():
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              timeout=30, check=False).stdout.split()
    found = wait.until(shown, 30, f"the window {title!r} to show")
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], timeout=30, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

"""The one thing a window manager does for the user that the tests need:
asking a window to close (WM_DELETE_WINDOW), as the close button of a
window frame does. Xvfb runs without a window manager, so the tests send
that message themselves, through Xlib by ctypes.
"""

import ctypes
import ctypes.util
import os

_xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", Window),
        ("message_type", Atom),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XDefaultRootWindow.restype = Window
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XInternAtom.restype = Atom
_xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_xlib.XQueryTree.argtypes = [
    ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
    ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_xlib.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_xlib.XFree.argtypes = [ctypes.c_void_p]
_xlib.XSendEvent.argtypes = [
    ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
_xlib.XFlush.argtypes = [ctypes.c_void_p]


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the ones read here.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
    ]


_xlib.XGetImage.restype = ctypes.POINTER(_XImage)
_xlib.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_xlib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]

_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF
_CLIENT_MESSAGE = 33
_XA_CARDINAL = 6
_ANY_PROPERTY_TYPE = 0


class Display:
    def __init__(self):
        name = os.environ.get("DISPLAY", "").encode()
        self._dpy = _xlib.XOpenDisplay(name)
        if not self._dpy:
            raise RuntimeError(f"cannot open the X display {name!r}")

    def close(self):
        if self._dpy:
            _xlib.XCloseDisplay(self._dpy)
            self._dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _atom(self, name):
        return _xlib.XInternAtom(self._dpy, name.encode(), 0)

    def _property(self, window, name, kind):
        actual_type = Atom()
        actual_format = ctypes.c_int()
        count = ctypes.c_ulong()
        remaining = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = _xlib.XGetWindowProperty(
            self._dpy, window, self._atom(name), 0, 1024, 0, kind,
            ctypes.byref(actual_type), ctypes.byref(actual_format), ctypes.byref(count),
            ctypes.byref(remaining), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if actual_format.value == 32:
                return [ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[i]
                        for i in range(count.value)]
            return ctypes.string_at(data, count.value)
        finally:
            _xlib.XFree(data)

    def pixels(self, x, y, width, height):
        """The screen's pixels in that rectangle, as raw bytes: enough to
        tell whether what a widget shows has changed."""
        root = _xlib.XDefaultRootWindow(self._dpy)
        image = _xlib.XGetImage(self._dpy, root, x, y, width, height, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            raise RuntimeError(f"cannot read the screen at {width}x{height}+{x}+{y}")
        try:
            return ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
        finally:
            _xlib.XDestroyImage(image)

    def toplevels(self):
        """(window, pid, title) of every window directly below the root."""
        root = _xlib.XDefaultRootWindow(self._dpy)
        root_ret, parent_ret = Window(), Window()
        kids = ctypes.POINTER(Window)()
        n = ctypes.c_uint()
        if not _xlib.XQueryTree(self._dpy, root, ctypes.byref(root_ret), ctypes.byref(parent_ret),
                                ctypes.byref(kids), ctypes.byref(n)):
            return []
        windows = [kids[i] for i in range(n.value)]
        if kids:
            _xlib.XFree(kids)
        result = []
        for w in windows:
            pid = self._property(w, "_NET_WM_PID", _XA_CARDINAL)
            title = self._property(w, "_NET_WM_NAME", _ANY_PROPERTY_TYPE)
            result.append((w, pid[0] if pid else None,
                           title.decode("utf-8", "replace") if title else None))
        return result

    def request_close(self, pid, title):
        """Sends WM_DELETE_WINDOW to the top-level window of `pid` titled
        `title`. Returns False when there is no such window."""
        targets = [w for w, p, t in self.toplevels() if p == pid and t == title]
        if not targets:
            return False
        for w in targets:
            event = _Event()
            event.client.type = _CLIENT_MESSAGE
            event.client.window = w
            event.client.message_type = self._atom("WM_PROTOCOLS")
            event.client.format = 32
            event.client.data[0] = self._atom("WM_DELETE_WINDOW")
            event.client.data[1] = 0  # CurrentTime
            _xlib.XSendEvent(self._dpy, w, 0, 0, ctypes.byref(event))
        _xlib.XFlush(self._dpy)
        return True

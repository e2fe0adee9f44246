"""Checks of the file managers' "Scan for viruses" entries as installed:
each file read the way its file manager reads it, its command line
expanded with awkward names the way that file manager expands it and run
against a program of the same name that writes down its arguments, and
the Nautilus extension driven through stand-ins of Nautilus's classes.

Usage: desktop_entries.py ROOT WORK
ROOT is the unpacked installation, WORK a folder of the caller's to write
in. Prints one line per failure and exits 1 if there was any."""

import os
import py_compile
import shlex
import stat
import subprocess
import sys
import types

from gi.repository import GLib

ROOT, WORK = sys.argv[1], sys.argv[2]
SHARE = os.path.join(ROOT, "usr/share")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


# Names that a careless command line splits, expands or takes for options;
# the last is not UTF-8.
NAMES = [b"with blank", b"quote'single", b'quote"double', b"$HOME and `id`",
         b"-leading-dash", b"semi;colon & amp", b"odd\xff\xfe bytes"]
PATHS = [os.fsdecode(b"/home/u/" + n) for n in NAMES]
SCAN = ["--scan", "--"]


def key_file(path):
    keys = GLib.KeyFile()
    try:
        keys.load_from_file(path, GLib.KeyFileFlags.KEEP_TRANSLATIONS)
    except GLib.Error as error:
        fail("%s does not read as a key file: %s" % (path, error.message))
        return None
    return keys


def value(keys, group, key, path):
    try:
        return keys.get_value(group, key)
    except GLib.Error:
        fail("%s lacks %s in [%s]" % (path, key, group))
        return None


def shell_quote(path):
    """What GLib's and KDE's quoting give: the path in single quotes."""
    return "'" + path.replace("'", "'\\''") + "'"


def recorder():
    """A program named VantorGUI_Unix that writes its arguments to a file,
    one after another with a NUL after each."""
    folder = os.path.join(WORK, "bin")
    os.makedirs(folder, exist_ok=True)
    program = os.path.join(folder, "VantorGUI_Unix")
    with open(program, "w") as out:
        out.write('#!/bin/sh\nfor a in "$@"; do printf "%s\\0" "$a"; done > "$VT_RECORD"\n')
    os.chmod(program, stat.S_IRWXU)
    return folder


BIN = recorder()


def run_expanded(what, exec_line, expected_args):
    """Expands %F with every path quoted, splits the line by the shell's
    rules (as GLib's and KDE's launchers do) and runs it."""
    if exec_line is None:
        return
    if exec_line.count("%F") != 1 or '"%F"' in exec_line or "'%F'" in exec_line:
        fail("%s: Exec must hold one bare %%F: %s" % (what, exec_line))
        return
    line = exec_line.replace("%F", " ".join(shell_quote(p) for p in PATHS))
    argv = shlex.split(line)
    record = os.path.join(WORK, "record")
    if os.path.exists(record):
        os.unlink(record)
    env = {"PATH": BIN + ":/usr/bin:/bin", "VT_RECORD": record}
    if argv[0] != "VantorGUI_Unix":
        fail("%s runs %s, not VantorGUI_Unix from the search path" % (what, argv[0]))
        return
    subprocess.run(argv, env=env, check=False)
    with open(record, "rb") as f:
        got = f.read().split(b"\0")[:-1]
    want = [os.fsencode(a) for a in expected_args + PATHS]
    if got != want:
        fail("%s: the program got %r instead of %r" % (what, got, want))


def has_key(keys, group, key):
    try:
        return key in keys.get_keys(group)[0]
    except GLib.Error:
        return False


def check_localised(keys, group, key, path):
    for lang in ("de", "ru"):
        if not has_key(keys, group, "%s[%s]" % (key, lang)):
            fail("%s: %s in [%s] has no %s translation" % (path, key, group, lang))


# --- the program's own menu entry: files dropped on it become targets ------
entry = os.path.join(SHARE, "applications/VantorGUI_Unix.desktop")
keys = key_file(entry)
if keys:
    run_expanded("the menu entry", value(keys, "Desktop Entry", "Exec", entry), ["--"])

# --- Nemo ---------------------------------------------------------------------
nemo = os.path.join(SHARE, "nemo/actions/vantorgui-unix-scan.nemo_action")
keys = key_file(nemo)
if keys:
    group = "Nemo Action"
    run_expanded("Nemo", value(keys, group, "Exec", nemo), SCAN)
    for key in ("Name", "Selection", "Extensions"):
        value(keys, group, key, nemo)
    check_localised(keys, group, "Name", nemo)
    if has_key(keys, group, "Quote"):
        fail("%s: a Quote would wrap names that hold quotes wrongly" % nemo)
    if has_key(keys, group, "Active") and not keys.get_boolean(group, "Active"):
        fail("%s is not active" % nemo)
    if "VantorGUI_Unix" not in (value(keys, group, "Dependencies", nemo) or "").split(";"):
        fail("%s does not hide itself without the program" % nemo)

# --- Caja (the FileManager-Actions format) ----------------------------------
caja = os.path.join(SHARE, "file-manager/actions/vantorgui-unix-scan.desktop")
keys = key_file(caja)
if keys:
    if value(keys, "Desktop Entry", "Type", caja) != "Action":
        fail("%s is not an action" % caja)
    check_localised(keys, "Desktop Entry", "Name", caja)
    profiles = [p for p in (value(keys, "Desktop Entry", "Profiles", caja) or "").split(";") if p]
    if not profiles:
        fail("%s names no profile" % caja)
    for profile in profiles:
        group = "X-Action-Profile " + profile
        if not keys.has_group(group):
            fail("%s lacks the profile [%s]" % (caja, group))
            continue
        run_expanded("Caja", value(keys, group, "Exec", caja), SCAN)
        if "all/all" not in (value(keys, group, "MimeTypes", caja) or ""):
            fail("%s: the profile is not offered for files and folders" % caja)

# --- Dolphin (a KIO service menu) -------------------------------------------
dolphin = os.path.join(SHARE, "kio/servicemenus/vantorgui-unix-scan.desktop")
keys = key_file(dolphin)
if keys:
    if value(keys, "Desktop Entry", "Type", dolphin) != "Service":
        fail("%s is not a service menu" % dolphin)
    if "KonqPopupMenu/Plugin" not in (value(keys, "Desktop Entry", "X-KDE-ServiceTypes", dolphin) or ""):
        fail("%s is not a context menu plugin for older Dolphins" % dolphin)
    if "all/all" not in (value(keys, "Desktop Entry", "MimeType", dolphin) or ""):
        fail("%s is not offered for files and folders" % dolphin)
    actions = [a for a in (value(keys, "Desktop Entry", "Actions", dolphin) or "").split(";") if a]
    if not actions:
        fail("%s names no action" % dolphin)
    for action in actions:
        group = "Desktop Action " + action
        if not keys.has_group(group):
            fail("%s lacks [%s]" % (dolphin, group))
            continue
        check_localised(keys, group, "Name", dolphin)
        run_expanded("Dolphin", value(keys, group, "Exec", dolphin), SCAN)

# --- Nautilus: the Python extension -----------------------------------------
extension = os.path.join(SHARE, "nautilus-python/extensions/vantorgui-unix-nautilus.py")
try:
    py_compile.compile(extension, cfile=os.path.join(WORK, "extension.pyc"), doraise=True)
except py_compile.PyCompileError as error:
    fail("%s does not compile: %s" % (extension, error.msg))
else:
    spawned = []

    class MenuItem:
        def __init__(self, name, label, tip, icon):
            self.name, self.label, self.tip, self.icon = name, label, tip, icon
            self.handlers = []

        def connect(self, signal, handler, *data):
            self.handlers.append((signal, handler, data))

        def activate(self):
            for signal, handler, data in self.handlers:
                if signal == "activate":
                    handler(self, *data)

    class Location:
        def __init__(self, path):
            self.path = path

        def get_path(self):
            return self.path

    class FileInfo:
        def __init__(self, path):
            self.location = Location(path)

        def get_location(self):
            return self.location

    def spawn_async(argv, flags=0, **_):
        spawned.append((list(argv), flags))

    required = []
    fake_gi = types.ModuleType("gi")
    fake_gi.require_version = lambda name, version: required.append((name, version))
    repository = types.ModuleType("gi.repository")
    repository.GLib = types.SimpleNamespace(
        spawn_async=spawn_async, SpawnFlags=types.SimpleNamespace(SEARCH_PATH=2),
        Error=GLib.Error)
    repository.GObject = types.SimpleNamespace(GObject=type("GObject", (), {}))
    repository.Nautilus = types.SimpleNamespace(
        MenuProvider=type("MenuProvider", (), {}), MenuItem=MenuItem)
    fake_gi.repository = repository
    saved = {name: sys.modules.get(name) for name in ("gi", "gi.repository")}
    sys.modules["gi"], sys.modules["gi.repository"] = fake_gi, repository
    try:
        namespace = {"__name__": "vantorgui_unix_nautilus"}
        with open(extension) as source:
            exec(compile(source.read(), extension, "exec"), namespace)
    finally:
        for name, module in saved.items():
            sys.modules[name] = module
    if ("Nautilus", "4.0") not in required:
        fail("the extension does not ask for Nautilus 4.0")
    provider = namespace["VantorScanMenu"]()
    files = [FileInfo(p) for p in PATHS]
    # Nautilus 43 passes the files; 3.x the window and then the files.
    for args in ((files,), ("window", files)):
        spawned.clear()
        items = provider.get_file_items(*args)
        if len(items) != 1:
            fail("the extension offers %d items for %d args" % (len(items), len(args)))
            continue
        if items[0].label != "Scan for viruses":
            fail("the extension's item reads %r" % items[0].label)
        items[0].activate()
        if spawned != [(["VantorGUI_Unix"] + SCAN + PATHS, 2)]:
            fail("the extension ran %r" % spawned)
    # A selection with something that is no local file is not offered.
    if provider.get_file_items(files + [FileInfo(None)]) != []:
        fail("the extension offers a scan of a file that is not local")

sys.exit(1 if failures else 0)

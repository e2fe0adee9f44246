"""The program as the desktop starts it: the command lines of the file
managers' "Scan for viruses" entries and of the menu entry, expanded the
way each file manager expands them, and run with the installed program
on the search path."""

import os
import shlex
import subprocess
import sys
import types
import xml.etree.ElementTree as ElementTree

from gi.repository import GLib

PROGRAM = "VantorGUI_Unix"
THUNAR_ID = "vantorgui-unix-scan-for-viruses"


def _key_file(path):
    keys = GLib.KeyFile()
    keys.load_from_file(path, GLib.KeyFileFlags.NONE)
    return keys


def installed_entries(root):
    """name -> the Exec line of each entry installed under `root`."""
    share = os.path.join(root, "usr", "share")
    nemo = _key_file(os.path.join(share, "nemo/actions/vantorgui-unix-scan.nemo_action"))
    caja = _key_file(os.path.join(share, "file-manager/actions/vantorgui-unix-scan.desktop"))
    profile = [p for p in caja.get_string("Desktop Entry", "Profiles").split(";") if p][0]
    dolphin = _key_file(os.path.join(share, "kio/servicemenus/vantorgui-unix-scan.desktop"))
    action = [a for a in dolphin.get_string("Desktop Entry", "Actions").split(";") if a][0]
    menu = _key_file(os.path.join(share, "applications/VantorGUI_Unix.desktop"))
    return {
        "Nemo": nemo.get_string("Nemo Action", "Exec"),
        "Caja": caja.get_string("X-Action-Profile " + profile, "Exec"),
        "Dolphin": dolphin.get_string("Desktop Action " + action, "Exec"),
        "menu": menu.get_string("Desktop Entry", "Exec"),
    }


def expand(exec_line, paths):
    """The argument vector of `exec_line` with %F standing for `paths`:
    each path quoted for the shell's rules and the line split by them
    again, as GLib's, KDE's, Nemo's and Thunar's launchers do."""
    line = exec_line.replace("%F", " ".join(shlex.quote(p) for p in paths))
    return shlex.split(line)


def nautilus_command(root, paths):
    """What the installed Nautilus extension runs for `paths`: the extension
    driven through stand-ins of Nautilus's classes, its spawn written
    down instead of run."""
    extension = os.path.join(root, "usr/share/nautilus-python/extensions/vantorgui-unix-nautilus.py")
    spawned = []

    class MenuItem:
        def __init__(self, name, label, tip, icon):
            self.label = label
            self.handlers = []

        def connect(self, signal, handler, *data):
            self.handlers.append((signal, handler, data))

    class FileInfo:
        def __init__(self, path):
            self.path = path

        def get_location(self):
            return types.SimpleNamespace(get_path=lambda: self.path)

    fake_gi = types.ModuleType("gi")
    fake_gi.require_version = lambda name, version: None
    repository = types.ModuleType("gi.repository")
    repository.GLib = types.SimpleNamespace(
        spawn_async=lambda argv, flags=0, **_: spawned.append(list(argv)),
        SpawnFlags=types.SimpleNamespace(SEARCH_PATH=2), Error=GLib.Error)
    repository.GObject = types.SimpleNamespace(GObject=type("GObject", (), {}))
    repository.Nautilus = types.SimpleNamespace(MenuProvider=type("MenuProvider", (), {}),
                                                MenuItem=MenuItem)
    fake_gi.repository = repository
    saved = {name: sys.modules.get(name) for name in ("gi", "gi.repository")}
    sys.modules["gi"], sys.modules["gi.repository"] = fake_gi, repository
    try:
        namespace = {"__name__": "vantorgui_unix_nautilus"}
        with open(extension, encoding="utf-8") as source:
            exec(compile(source.read(), extension, "exec"), namespace)  # noqa: S102
    finally:
        for name, module in saved.items():
            if module is None:
                sys.modules.pop(name, None)
            else:
                sys.modules[name] = module
    items = namespace["VantorScanMenu"]().get_file_items([FileInfo(p) for p in paths])
    for signal, handler, data in items[0].handlers:
        if signal == "activate":
            handler(items[0], *data)
    assert len(spawned) == 1, f"the extension spawned {spawned}"
    return spawned[0]


def user_actions(env, config, data):
    """Runs --add-file-manager-actions for a user whose folders are
    `config` and `data`; returns the Thunar action's command line and the
    Nautilus script's file (None where there is none)."""
    env = dict(env, XDG_CONFIG_HOME=config, XDG_DATA_HOME=data)
    done = subprocess.run([PROGRAM, "--add-file-manager-actions"], env=env, timeout=60,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    assert done.returncode == 0, done.stdout.decode(errors="replace")
    actions = ElementTree.parse(os.path.join(config, "Thunar", "uca.xml")).getroot()
    command = None
    for action in actions.iter("action"):
        if action.findtext("unique-id") == THUNAR_ID:
            command = action.findtext("command")
    scripts = os.path.join(data, "nautilus", "scripts")
    names = os.listdir(scripts) if os.path.isdir(scripts) else []
    return command, os.path.join(scripts, names[0]) if names else None


def programs_running(root):
    """The pids of the live processes that run the program installed under
    `root` (by what they execute: a program of another installation, the
    user's own or another test run's, is not this test's)."""
    program = os.path.realpath(os.path.join(root, "usr", "bin", PROGRAM))
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            executable = os.readlink(f"/proc/{entry}/exe")
            with open(f"/proc/{entry}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except (FileNotFoundError, ProcessLookupError, PermissionError, IndexError):
            continue
        if executable == program and state not in ("Z", "X"):
            found.append(int(entry))
    return found

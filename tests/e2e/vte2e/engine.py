"""Which scanner the private root has in the scanner's place, as the
session runner names it (VT_E2E_ENGINE): "standin", our stand-in scanner,
or "clamav", the engine on ClamAV's libclamav. The steps check the same
road on both, with the outcomes the scanner in place gives: its names for
the findings, "incurable" where ClamAV cures nothing, and what it must
leave behind. Only the stand-in keeps a record of its runs; the engine's
are watched from outside, as its processes and the files it was given."""

import os
import threading
import time
from dataclasses import dataclass

from . import fixtures, wait

NAME = os.environ.get("VT_E2E_ENGINE", "standin")
if NAME not in ("standin", "clamav"):
    raise RuntimeError(f"VT_E2E_ENGINE names no scanner this suite knows: {NAME!r}")
CLAMAV = NAME == "clamav"

# The demo root's ClamAV signatures carry the stand-in's names behind a
# platform and category of ClamAV's, and libclamav marks every signature
# that comes from outside its signed databases.
_CLAMAV_NAMES = {
    "Vt.Test.Plain": "Win.Test.Vt.Test.Plain.UNOFFICIAL",
    "Vt.Test.Stubborn": "Win.Test.Vt.Test.Stubborn.UNOFFICIAL",
    "Vt.Test.Heur": "Heuristics.Test.Vt.Test.Heur.UNOFFICIAL",
    "Vt.Test.Banner": "PUA.Win.Adware.Vt.Test.Banner.UNOFFICIAL",
    "Vt.Test.Variant": "Win.Test.Vt.Test.Variant.UNOFFICIAL",
    "Vt.Test.Dialer": "PUA.Win.Dialer.Vt.Test.Dialer.UNOFFICIAL",
}


def findings_tree(folder):
    """fixtures.findings_tree as the scanner in place reports it. ClamAV
    knows no "modification of" a known program: what the stand-in calls so
    is a plain infection there."""
    tree = fixtures.findings_tree(folder)
    if not CLAMAV:
        return tree

    def renamed(node):
        name, status, children = node
        phrase, _, finding = status.rpartition(" ")
        if finding in _CLAMAV_NAMES:
            if phrase == "infected with modification of":
                phrase = "infected with"
            status = f"{phrase} {_CLAMAV_NAMES[finding]}"
        return (name, status, tuple(renamed(c) for c in children))

    return {renamed(node) for node in tree}


def cure_outcome(curable):
    """The status Cure leaves on an infected file the stand-in can (or
    cannot) cure: libclamav finds, it does not disinfect."""
    return "cured!" if curable and not CLAMAV else "incurable"


def program_path(root):
    return os.path.realpath(os.path.join(root, "opt", "vantor", "vantor"))


def _children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except (FileNotFoundError, ProcessLookupError):
        return []


def _command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return [a.decode(errors="surrogateescape") for a in f.read().split(b"\0") if a]
    except (FileNotFoundError, ProcessLookupError):
        return []


def _executable(pid):
    try:
        return os.path.realpath(f"/proc/{pid}/exe")
    except OSError:
        return ""


def engine_processes(root, parent):
    """The engine's processes below `parent` (its own and its workers')."""
    engine = program_path(root)
    found = []
    stack = [parent]
    while stack:
        for child in _children(stack.pop()):
            stack.append(child)
            if _executable(child) == engine:
                found.append(child)
    return found


# The engine's private folder for libclamav's files, in its runtime folder.
PRIVATE_PREFIX = "vantor-clamav."


def private_folders(runtime):
    return [n for n in os.listdir(runtime) if n.startswith(PRIVATE_PREFIX)]


@dataclass
class Run:
    """One run of the engine as the program started it: its pid, its
    command line and the list file it was given, read while it ran, and
    whether its private folder was seen in `runtime` while it ran."""

    pid: int
    args: list
    listed: str
    private_seen: bool

    def files(self):
        """The list and configuration files the program made for the run."""
        return [self.args[2][3:], self.args[3][5:]]


def watch_run(root, program_pid, runtime=None, timeout=30.0):
    """Waits for the program's next engine run and catches it while it
    runs. The program's child waits a moment before it becomes the
    scanner, so the child is found first and then watched closely until
    it is the engine; then, with `runtime`, until its private folder is
    there or it has ended."""
    engine = program_path(root)
    known = set(_children(program_pid))

    def new_child():
        fresh = [c for c in _children(program_pid) if c not in known]
        return fresh[0] if fresh else None

    child = wait.until(new_child, timeout, "the program to start the scanner", interval=0.01)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if _executable(child) == engine:
            args = _command_line(child)
            if len(args) == 4:
                try:
                    with open(args[2][3:], encoding="utf-8", errors="surrogateescape") as f:
                        listed = f.read()
                except FileNotFoundError:
                    listed = None
                seen = runtime is not None and wait.until(
                    lambda: private_folders(runtime) or _executable(child) != engine, timeout,
                    "the engine's private folder", interval=0.005) is not True
                return Run(child, args, listed, seen)
        elif not os.path.exists(f"/proc/{child}"):
            raise AssertionError(f"the program's child {child} ended before it was the engine")
        time.sleep(0.002)
    raise wait.Timeout(f"waited {timeout:.1f} s for the child {child} to become {engine}")


class Watch:
    """Catches the engine's next run on a thread of its own, so that the
    test goes on watching the window: made before the press that starts
    the run, asked for the run after it."""

    def __init__(self, root, program_pid, runtime=None):
        self._caught = {}
        self._thread = threading.Thread(target=self._watch, args=(root, program_pid, runtime),
                                        daemon=True)
        self._thread.start()

    def _watch(self, root, program_pid, runtime):
        try:
            self._caught["run"] = watch_run(root, program_pid, runtime)
        except Exception as error:  # noqa: BLE001 - told by run()
            self._caught["error"] = error

    def run(self, timeout=30.0):
        self._thread.join(timeout)
        if "run" not in self._caught:
            raise AssertionError(f"the engine's run was not seen: {self._caught.get('error')!r}")
        return self._caught["run"]

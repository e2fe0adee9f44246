"""Running one end-to-end test: set-up, the test body, and on failure the
evidence a reader needs (the accessible tree of every window of the
program, a screenshot, the program's output); then every program the test
started is ended, by its pid."""

import os
import sys
import time
import traceback

from . import a11y
from .program import Program
from .workspace import Workspace

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests


class Skipped(Exception):
    """The behaviour cannot be checked yet; the message names what is missing."""


class Step:
    def __init__(self, name):
        self.name = name
        self.ws = Workspace(name)
        self.programs = []
        self.started = time.monotonic()

    def program(self, lang="C.UTF-8", env=None):
        program = Program(self.ws, lang, env)
        self.programs.append(program)
        return program

    def log(self, message):
        print(f"[{time.monotonic() - self.started:6.2f}s] {message}", flush=True)

    def evidence(self):
        for i, program in enumerate(self.programs):
            if program.app is not None and program.running():
                try:
                    tree = a11y.dump(program.app)
                except Exception as error:  # noqa: BLE001
                    tree = f"<no tree: {error!r}>"
                path = os.path.join(self.ws.work, f"failure-tree-{i + 1}.txt")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(tree + "\n")
                print(f"--- accessible tree of program {i + 1} (also in {path}) ---")
                print(tree)
            out = program.output()
            if out:
                print(f"--- output of program {i + 1} (last 60 lines) ---")
                print("\n".join(out.splitlines()[-60:]))
        try:
            print("screenshot:", self.ws.shot("failure"))
        except Exception as error:  # noqa: BLE001
            print(f"no screenshot: {error!r}")

    def finish(self):
        for program in self.programs:
            program.stop()
        self.ws.remove_folders()

    def toolkit_complaints(self):
        """GLib, GTK and libglade criticals and libglade warnings in the
        program's output: a missing handler, a widget the code looks for
        in vain, a call on a destroyed object."""
        found = []
        for i, program in enumerate(self.programs):
            for line in program.output().splitlines():
                if not any(mark in line for mark in ("-CRITICAL **", "libglade-WARNING **")):
                    continue
                if any(known in line for known in _DRIVER_ARTIFACTS):
                    continue
                found.append(f"program {i + 1}: {line}")
        return found


# GAIL's "click" sends a "leave" signal to the button after the click; when
# the click destroyed the button (Close, Stop), that signal goes to a freed
# object. This is the accessibility layer's doing, not the program's: a
# click with the mouse does not do it.
_DRIVER_ARTIFACTS = (
    "g_signal_emit_by_name: assertion 'G_TYPE_CHECK_INSTANCE (instance)' failed",
)


def main(name, body):
    """Runs `body(step)` and exits with 0, 1 or SKIP."""
    step = Step(name)
    status = 0
    try:
        body(step)
        # A user ends the program by closing its window: that path runs in
        # every test, and must end the program cleanly.
        for program in step.programs:
            if program.running():
                ended = program.close_window()
                assert ended == 0, f"the program ended with status {ended} when its window closed"
        complaints = step.toolkit_complaints()
        assert not complaints, "the program complained:\n" + "\n".join(complaints)
        step.log("passed")
    except Skipped as reason:
        print(f"SKIPPED: {reason}")
        status = SKIP
    except BaseException:  # noqa: BLE001 - every failure gets its evidence
        traceback.print_exc(file=sys.stdout)
        step.evidence()
        status = 1
    finally:
        try:
            step.finish()
        except Exception:  # noqa: BLE001
            traceback.print_exc(file=sys.stdout)
            status = status or 1
    sys.stdout.flush()
    sys.exit(status)

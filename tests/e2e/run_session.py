#!/usr/bin/python3
"""Runs one end-to-end test in a desktop session of its own and leaves
nothing behind.

    run_session.py --root ROOT --work DIR [--locpath DIR] [--timeout S]
                   [--engine standin|clamav] TEST.py

The test runs under xvfb-run (its own X server) and dbus-run-session (its
own session bus, which starts the accessibility bus and registry on
demand), in a new process session. When the test has ended, every process
of that session must be gone: the X server, both buses, the registry, the
program and the stand-ins. Whatever is still there after a grace period is
named, ended by its pid, and fails the test. A test that overruns its time
is ended the same way. --engine names the scanner the root has in the
scanner's place, so that the test expects that scanner's outcomes.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # Debian's: the one with pyatspi
SKIP = 77


def session_processes(sid):
    """(pid, command line) of the live processes of session `sid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except (FileNotFoundError, ProcessLookupError, IndexError):
            continue
        state, session = fields[0], int(fields[3])
        if session == sid and state not in ("Z", "X"):
            found.append((int(entry), cmdline))
    return found


def end_processes(processes):
    for pid, _ in processes:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 3
    alive = processes
    while alive and time.monotonic() < deadline:
        time.sleep(0.05)
        alive = [(p, c) for p, c in alive if os.path.exists(f"/proc/{p}")
                 and not _zombie(p)]
    for pid, _ in alive:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def _zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except (FileNotFoundError, ProcessLookupError):
        return True


def remove_win_folders(root, work):
    """Removes what a test made under the root's win/ and could not remove
    itself (it was killed, or it crashed)."""
    note = os.path.join(work, "win-folders.txt")
    if not os.path.exists(note):
        return
    win = os.path.realpath(os.path.join(root, "win"))
    with open(note, encoding="utf-8") as f:
        folders = [line.rstrip("\n") for line in f if line.strip()]
    for folder in folders:
        # Only direct children of win/ that the test named.
        if os.path.dirname(os.path.realpath(folder)) != win or not os.path.lexists(folder):
            continue
        for dirpath, dirnames, _ in os.walk(folder):
            for d in dirnames:
                if not os.path.islink(os.path.join(dirpath, d)):
                    os.chmod(os.path.join(dirpath, d), 0o755)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--locpath", default="")
    parser.add_argument("--timeout", type=float, default=240)
    parser.add_argument("--engine", choices=("standin", "clamav"), default="standin")
    parser.add_argument("test")
    args = parser.parse_args()

    program = os.path.join(args.root, "usr", "bin", "VantorGUI_Unix")
    if not os.access(program, os.X_OK):
        print(f"not installed: {program} (run cmake --install first)")
        return 1

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    env = dict(os.environ)
    env.update({
        "VT_E2E_ROOT": os.path.abspath(args.root),
        "VT_E2E_WORK": os.path.abspath(args.work),
        "VT_E2E_LOCPATH": args.locpath,
        "VT_E2E_ENGINE": args.engine,
        "PYTHONPATH": HERE,
        # The sources stay untouched by a test run.
        "PYTHONDONTWRITEBYTECODE": "1",
    })
    for key in ("DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
        env.pop(key, None)
    # Without -noreset the server resets whenever its last client goes, and
    # a program that connects meanwhile cannot open the display (seen when
    # the test's own look at the screen had just ended).
    command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -noreset",
               "dbus-run-session", "--", PYTHON, os.path.join(HERE, args.test)]
    started = time.monotonic()
    child = subprocess.Popen(command, env=env, cwd=args.work, start_new_session=True)
    sid = child.pid
    try:
        status = child.wait(args.timeout)
    except subprocess.TimeoutExpired:
        print(f"TIMEOUT: the test ran longer than {args.timeout:.0f} s; ending its session")
        end_processes(session_processes(sid))
        child.wait()
        status = 1

    # The buses and the X server go away when their owners end; give them
    # a moment, then anything left is a fault of the test or the program.
    deadline = time.monotonic() + 10
    left = session_processes(sid)
    while left and time.monotonic() < deadline:
        time.sleep(0.1)
        left = session_processes(sid)
    if left:
        print("LEFT BEHIND by the test session:")
        for pid, cmdline in left:
            print(f"  {pid} {cmdline}")
        end_processes(left)
        if status in (0, SKIP):
            status = 1
    remove_win_folders(args.root, args.work)
    print(f"session time {time.monotonic() - started:.1f} s, status {status}")
    return status


if __name__ == "__main__":
    sys.exit(main())

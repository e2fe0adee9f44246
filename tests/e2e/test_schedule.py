"""A scheduled scan from the Schedule dialog to the export of its run: the
dialog, worked through accessibility, installs a daily scan of a folder as
a systemd user timer (systemctl is a recording stand-in; the unit files are
real); the service's own command line, run as systemd would run it, starts
the installed vantor-scan, which scans the folder and records the run as
the schedule's; the History window shows the run and its findings and
exports it as CSV, which Python's csv module reads back row for row; the
dialog then shows the run as the last one, and Off takes the units away."""

import csv
import os
import stat
import subprocess

from vte2e import a11y, step, wait
from vte2e.history import HistoryWindow, ScheduleDialog, exec_start, unit_folder, SERVICE, TIMER
from vte2e.mainwindow import MainWindow

FOLDER = "e2e_schedule"
FILES = ("infected/plain-virus.exe", "infected/stubborn.com", ("docs/notes.txt", "notes.txt"))

SYSTEMCTL = """#!/bin/sh
printf '%s\\n' "$*" >> "$VT_E2E_SYSTEMCTL_LOG"
case "$*" in
  '--user is-system-running') echo running ;;
esac
exit 0
"""


def write_systemctl(ws):
    bin_dir = os.path.join(ws.work, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    path = os.path.join(bin_dir, "systemctl")
    with open(path, "w", encoding="utf-8") as f:
        f.write(SYSTEMCTL)
    os.chmod(path, stat.S_IRWXU)
    return bin_dir


def body(s):
    ws = s.ws
    folder = ws.folder(FOLDER, FILES)
    bin_dir = write_systemctl(ws)
    calls = os.path.join(ws.work, "systemctl.log")
    env = {
        "PATH": bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
        "XDG_CONFIG_HOME": os.path.join(ws.home, ".config"),
        "VT_E2E_SYSTEMCTL_LOG": calls,
    }
    program = s.program(env=env).start()
    main = MainWindow(program)

    # --- The Schedule dialog: daily at 04:15, one folder, notify -------------
    a11y.click(main.menu_item("Settings", "Schedule…"))
    dialog = ScheduleDialog(program.app)
    assert a11y.checked(dialog.radio("Off: no scheduled scans"))
    assert not a11y.sensitive(dialog.spin_named("Hour")), "the time can be set with the schedule off"
    dialog.pick_radio("Daily")
    assert a11y.sensitive(dialog.spin_named("Hour"))
    assert not a11y.sensitive(a11y.find(dialog.dialog, "combo box", "Weekday")), \
        "a weekday can be chosen for a daily scan"
    dialog.set_time(4, 15)
    dialog.pick_radio("These folders:")
    dialog.add_folder(folder)
    assert dialog.folders() == [folder], dialog.folders()
    assert a11y.checked(dialog.check_box(
        "Notify me on the desktop when a scheduled scan finds something"))
    ws.shot("schedule-chosen")
    dialog.apply("The schedule is installed as a systemd user timer.")
    next_run = dialog.label("Next scheduled run")
    assert next_run.startswith("Next run: ") and " 04:15:00 " in next_run, next_run
    assert dialog.label("Last scheduled run") == "Last run: none yet."
    ws.shot("schedule-installed")
    dialog.close()
    with open(calls, encoding="utf-8") as f:
        assert f"--user enable {TIMER}" in f.read().splitlines()
    with open(os.path.join(unit_folder(ws.home), TIMER), encoding="utf-8") as f:
        timer = f.read()
    assert "\nOnCalendar=*-*-* 04:15:00\n" in timer and "\nPersistent=true\n" in timer, timer

    # --- The timer's service runs its command line --------------------------
    argv = exec_start(ws.home)
    scan_command = os.path.join(ws.root, "usr", "bin", "vantor-scan")
    assert argv == [scan_command, "--scheduled", "--quiet", "--notify", "--", folder], argv
    run_env = ws.environment(extra=env)
    done = subprocess.run(argv, env=run_env, cwd="/", stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=120)
    assert done.returncode == 1, (done.returncode, done.stdout, done.stderr)
    assert done.stdout == b"", done.stdout

    # --- The History window shows the run; it exports as CSV -----------------
    a11y.click(main.menu_item("File", "History…"))
    history = HistoryWindow(program.app)
    runs = wait.until(lambda: history.runs() or None, 10, "a run in the History window")
    assert len(runs) == 1, runs
    started, kind, origin, targets, _, checked, detections, not_checked, ended = runs[0]
    assert (kind, origin, targets, detections, not_checked, ended) == \
        ("Scan run", "the schedule", folder, "2", "0", "finished"), runs[0]
    assert int(checked) >= 3, runs[0]
    history.select_run(0)
    expected = sorted([(os.path.join(folder, "plain-virus.exe"), "infected with Vt.Test.Plain"),
                       (os.path.join(folder, "stubborn.com"), "infected with Vt.Test.Stubborn")])
    wait.equal(lambda: sorted(history.findings()), expected, 10, "the run's findings")
    ws.shot("history-window")
    exported = os.path.join(ws.home, "scheduled-run.csv")
    history.export(exported)
    wait.until(lambda: history.message() == f"The run was saved as {exported}.", 10,
               "the export to be told")
    with open(exported, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))
    assert rows[0] == ["Row", "Parent", "Level", "Name", "Status", "Name bytes"], rows[0]
    assert sorted((r[3], r[4]) for r in rows[1:]) == expected, rows
    assert all(r[1] == "" and r[2] == "0" and r[5] == r[3] for r in rows[1:]), rows
    history.close()

    # --- The dialog knows the last run; Off takes the schedule away ----------
    a11y.click(main.menu_item("Settings", "Schedule…"))
    dialog = ScheduleDialog(program.app)
    last = dialog.label("Last scheduled run")
    assert last.startswith("Last run: ") and last.endswith(", finished, 2 detections."), last
    assert a11y.checked(dialog.radio("Daily")), "the dialog does not show the schedule installed"
    dialog.pick_radio("Off: no scheduled scans")
    dialog.apply("Scheduled scans are off.")
    assert not os.path.exists(os.path.join(unit_folder(ws.home), SERVICE))
    assert not os.path.exists(os.path.join(unit_folder(ws.home), TIMER))
    dialog.close()


if __name__ == "__main__":
    step.main("schedule", body)

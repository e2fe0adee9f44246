"""Scanning from the file managers: the command line of each installed
"Scan for viruses" entry (Nemo, Caja, Dolphin, the Nautilus extension,
the Thunar action and the Nautilus script that --add-file-manager-actions
adds) is run, as its file manager runs it, against the installed program
found on the search path. The first opens the window and scans its folder
without a touch; each later one hands its folder to that window and ends,
and the window scans it (after the scan that runs, if one does). The menu
entry's folder becomes a target and is not scanned. One window all along."""

import os
import subprocess

from vte2e import a11y, desktop, engine, records, step, wait
from vte2e.mainwindow import MainWindow

ENTRIES = ("Nemo", "Caja", "Dolphin", "Nautilus", "Thunar", "Nautilus script", "menu")
# Slow enough that the second entry comes while the first scan runs.
SCANNER_DELAY_MS = "300"


def listed(ws, run):
    """The targets a scanner run was given, as absolute paths."""
    with open(run["list_copy"], encoding="utf-8", errors="surrogateescape") as f:
        return [line if line.startswith("/") else os.path.join(ws.win, line)
                for line in f.read().splitlines()]


def body(s):
    if engine.CLAMAV:
        raise step.Skipped("the runs are told by the stand-in scanner's records")
    ws = s.ws
    folders = {}
    for name in ENTRIES:
        tag = name.lower().replace(" ", "_")
        # Each with a name a careless command line would split or expand.
        folders[name] = ws.folder(f"e2e_fm {tag} $HOME", (("docs/notes.txt", "notes.txt"),
                                                           ("docs/notes.txt", "more.txt")))
    env = ws.environment(extra={"VT_SCANNER_DELAY_MS": SCANNER_DELAY_MS})
    env["PATH"] = os.path.join(ws.root, "usr", "bin") + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    entries = desktop.installed_entries(ws.root)
    thunar, script = desktop.user_actions(env, os.path.join(ws.work, "xdg-config"),
                                          os.path.join(ws.work, "xdg-data"))
    assert thunar, "--add-file-manager-actions added no Thunar action"
    commands = {
        "Nemo": desktop.expand(entries["Nemo"], [folders["Nemo"]]),
        "Caja": desktop.expand(entries["Caja"], [folders["Caja"]]),
        "Dolphin": desktop.expand(entries["Dolphin"], [folders["Dolphin"]]),
        "Nautilus": desktop.nautilus_command(ws.root, [folders["Nautilus"]]),
        "Thunar": desktop.expand(thunar, [folders["Thunar"]]),
        "menu": desktop.expand(entries["menu"], [folders["menu"]]),
    }
    # Where each runs: Nautilus runs a script in the folder it shows, with
    # the names of the selection in it as its arguments.
    folder_of = {name: ws.work for name in commands}
    if script:
        commands["Nautilus script"] = [script, os.path.basename(folders["Nautilus script"])]
        folder_of["Nautilus script"] = os.path.dirname(folders["Nautilus script"])
    scanner = records.Log(ws.logs, "scanner")

    # The first: the window opens and scans at once.
    program = s.program(env={"VT_SCANNER_DELAY_MS": SCANNER_DELAY_MS, "PATH": env["PATH"]})
    program.start(command=commands["Nemo"])
    main = MainWindow(program)
    wait.until(lambda: scanner.records(), 30, "the scan of Nemo's folder to start")
    assert listed(ws, scanner.records()[0]) == [folders["Nemo"]], listed(ws, scanner.records()[0])
    ws.shot("nemo-scanning")

    # The next, while that scan runs: handed over, and scanned after it.
    for count, name in enumerate(e for e in ENTRIES if e in commands and e not in ("Nemo", "menu")):
        s.log(f"{name}: {commands[name]}")
        done = subprocess.run(commands[name], env=env, cwd=folder_of[name], timeout=60,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        assert done.returncode == 0, f"{name}: status {done.returncode}: {done.stdout!r}"
        assert desktop.programs_running(ws.root) == [program.pid], \
            f"{name} left another program running: {desktop.programs_running(ws.root)}"
        if count == 0:
            assert main.scanning(), "the first scan ended before the second entry ran"
            assert len(scanner.records()) == 1, "the running scan was disturbed"
        runs = scanner.wait_count(count + 2, 60, f"the scan of {name}'s folder")
        assert listed(ws, runs[count + 1]) == [folders[name]], \
            f"{name}: the scanner got {listed(ws, runs[count + 1])}"
    main.wait_scan_ended(60)
    scans = len(scanner.records())

    # The menu entry: the folder becomes the one ticked target, unscanned.
    done = subprocess.run(commands["menu"], env=env, cwd=folder_of["menu"], timeout=60)
    assert done.returncode == 0
    menu_row = os.path.basename(folders["menu"])
    wait.until(lambda: [r.name for r in main.targets() if r.ticked] in
               ([menu_row], [folders["menu"]]), 15, "the menu entry's folder ticked alone")
    ws.shot("menu-entry")
    assert not main.scanning() and len(scanner.records()) == scans, "the menu entry started a scan"
    assert a11y.showing(main.frame)


if __name__ == "__main__":
    step.main("desktop_entries", body)

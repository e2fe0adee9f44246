"""A scan of one folder with findings: Start turns into Stop, the progress
bar moves, the scan ends by itself, the findings tree holds one row per
finding with the archive chain nested down to the infected member, and the
scanner got the configuration and the list file that the program wrote,
and the status bar tells how the run ended and what it counted.
On the engine on libclamav (VT_E2E_ENGINE=clamav) the findings carry
ClamAV's names, and the engine's processes and private folder are gone
at the end."""

import hashlib
import os

import pyatspi

from vte2e import a11y, engine, fixtures, records, step, wait, x11
from vte2e.mainwindow import MainWindow
from vte2e.program import process_exists
from vte2e.settings import Settings

FOLDER = "e2e_scan"


def progress_images(main):
    """Hashes of what the progress bar shows, sampled until the scan ends,
    and how many looks were taken."""
    bar = main.progress_bar()
    wait.until(lambda: a11y.showing(bar), 10, "the progress bar to show")
    seen = []
    looks = 0
    with x11.Display() as display:

        def sample():
            nonlocal looks
            looks += 1
            box = bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if box.width > 0 and box.height > 0:
                digest = hashlib.sha1(display.pixels(box.x, box.y, box.width, box.height)).digest()
                if not seen or seen[-1] != digest:
                    seen.append(digest)
            return not main.scanning()

        wait.until(sample, 60, "the scan to end while watching the progress bar", interval=0.02)
    return seen, looks


def slow_scan(ws, folder):
    """A scan slow enough that the bar is seen moving, also when each look
    at the screen takes a good part of a second on a loaded machine. The
    stand-in waits before each report line (12 lines: about 6 s; a look
    took 0.35 s at a load of 11). The engine gets files that take it a
    while (clean, so no row changes: holes that read as zeros, which
    libclamav reads at about 100 MB/s here: about 6 s) and one worker, so
    that they end one after another; and a private runtime folder of the
    test's own, where it keeps its temporary files."""
    if not engine.CLAMAV:
        return {"VT_SCANNER_DELAY_MS": "500"}
    for i in range(10):
        with open(os.path.join(folder, f"slow-{i}.bin"), "wb") as f:
            f.truncate(64 << 20)
    runtime = os.path.join(ws.work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return {"XDG_RUNTIME_DIR": runtime, "VANTOR_CLAMAV_WORKERS": "1"}


def body(s):
    ws = s.ws
    env = slow_scan(ws, ws.folder(FOLDER, fixtures.FINDINGS))
    program = s.program(env=env).start()
    main = MainWindow(program)
    main.tick_targets({FOLDER})
    ws.shot("one-target-ticked")
    scanner = records.Log(ws.logs, "scanner")
    watch = None
    if engine.CLAMAV:
        watch = engine.Watch(ws.root, program.pid, env["XDG_RUNTIME_DIR"])

    main.press_start()
    main.wait_scan_started()
    toolbar = main.toolbar_start()
    assert toolbar.name == "Stop" and a11y.checked(toolbar), \
        f"the toolbar's start button shows {a11y.describe(toolbar)} during the scan"
    assert not a11y.sensitive(main.targets_table()), "the target list can be edited during a scan"
    assert not a11y.sensitive(main.button("Cure")), "Cure can be pressed during a scan"
    ws.shot("scanning")
    images, looks = progress_images(main)
    main.wait_scan_ended(30)
    assert len(images) >= 3, \
        f"the progress bar showed only {len(images)} different pictures in {looks} looks"
    assert not a11y.showing(main.progress_bar()), "the progress bar still shows after the scan"
    assert a11y.sensitive(main.targets_table())
    assert main.toolbar_start().name == "Start"

    # The findings, with the archive chain nested down to the member.
    wait.equal(lambda: fixtures.as_tree(main.results()), engine.findings_tree(FOLDER), 10,
               "the findings of the scan", show=fixtures.show_tree)
    rows = main.results()
    assert not any(r.ticked for r in rows), "a finding starts ticked"
    # The end of the run, told in the status bar, counts what the tree shows.
    checked, detections, not_checked = main.run_end("Scan finished")
    shown = [r for r in rows if not r.status.startswith("archive ")]
    assert detections == len(shown), \
        f"the end of the run counts {detections} detections, the tree shows {len(shown)}"
    assert checked >= len(fixtures.FINDINGS) and not_checked == 0, main.status_text()
    archive = next(r for r in rows if r.name == f"{FOLDER}/nested.zip")
    a11y.do(a11y.children(archive.cell)[-1], "expand or contract")
    ws.shot("findings-expanded")
    for name in ("Select all", "Clear"):
        assert a11y.sensitive(main.button(name)), f"{name} cannot be pressed with findings shown"

    if engine.CLAMAV:
        check_engine_run(s, watch, program, env)
        return

    # What the scanner was given: the program's own configuration and a list
    # of the one ticked target, as temporary files that are gone now.
    runs = scanner.records()
    assert len(runs) == 1, f"{len(runs)} scanner runs for one Start"
    run = runs[0]
    args = scanner.args(run)
    assert len(args) == 4 and args[0] == "vantor" and args[1] == "-fl", f"scanner arguments {args}"
    assert args[2].startswith("-@+/tmp/vantor_scanner.") and args[3].startswith("-ini=/tmp/vantor_conf."), \
        f"scanner arguments {args}"
    list_file, conf_file = args[2][3:], args[3][5:]
    assert int(run["ppid"]) == program.pid, "the scanner is not the program's child"
    assert os.path.samefile(run["cwd"], ws.win), f"the scanner ran in {run['cwd']}"
    assert run["env.HOME"] == ws.home
    with open(run["list_copy"], encoding="utf-8") as f:
        assert f.read() == FOLDER + "\n", "the list file does not hold exactly the ticked target"
    given = Settings.read(run["ini_copy"])
    saved = Settings.read(os.path.join(ws.home, ".vantor", "vantor.ini"))
    assert sorted(given.sections) == ["GUI", "Scanner", "Updater", "Version"], sorted(given.sections)
    for section in ("Version", "GUI", "Scanner", "Updater"):
        assert given.sections[section] == saved.sections[section], \
            f"[{section}] given to the scanner differs from the user's settings"
    assert not process_exists(int(run["pid"])), "the scanner still runs after the scan"
    for name in (list_file, conf_file):
        assert not os.path.exists(name), f"{name} is left in /tmp"


def check_engine_run(s, watch, program, env):
    """What the engine was given and what it left: the program's list of
    the one ticked target and its configuration, removed now, and no
    process or temporary file of the engine."""
    run = watch.run()
    args = run.args
    assert len(args) == 4 and args[0] == "vantor" and args[1] == "-fl", f"engine arguments {args}"
    assert args[2].startswith("-@+/tmp/vantor_scanner.") and args[3].startswith("-ini=/tmp/vantor_conf."), \
        f"engine arguments {args}"
    assert run.listed == FOLDER + "\n", f"the list file held {run.listed!r}"
    wait.until(lambda: not engine.engine_processes(s.ws.root, program.pid), 10,
               "the engine's processes to end")
    for name in run.files():
        assert not os.path.exists(name), f"{name} is left in /tmp"
    assert run.private_seen, "the engine's private folder was never seen in its runtime folder"
    left = engine.private_folders(env["XDG_RUNTIME_DIR"])
    assert not left, f"the engine left {left} in its runtime folder"


if __name__ == "__main__":
    step.main("scan", body)

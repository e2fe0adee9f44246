"""A scan of one folder with findings: Start turns into Stop, the progress
bar moves, the scan ends by itself, the findings tree holds one row per
finding with the archive chain nested down to the infected member, and the
scanner got the configuration and the list file that the program wrote."""

import hashlib
import os

import pyatspi

from vte2e import a11y, fixtures, records, step, wait, x11
from vte2e.mainwindow import MainWindow
from vte2e.program import process_exists
from vte2e.settings import Settings

FOLDER = "e2e_scan"


def progress_images(main):
    """Hashes of what the progress bar shows, sampled until the scan ends."""
    bar = main.progress_bar()
    wait.until(lambda: a11y.showing(bar), 10, "the progress bar to show")
    seen = []
    with x11.Display() as display:

        def sample():
            box = bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if box.width > 0 and box.height > 0:
                digest = hashlib.sha1(display.pixels(box.x, box.y, box.width, box.height)).digest()
                if not seen or seen[-1] != digest:
                    seen.append(digest)
            return not main.scanning()

        wait.until(sample, 60, "the scan to end while watching the progress bar", interval=0.02)
    return seen


def body(s):
    ws = s.ws
    ws.folder(FOLDER, fixtures.FINDINGS)
    # Slow enough per report line that the bar is seen moving.
    program = s.program(env={"VT_SCANNER_DELAY_MS": "150"}).start()
    main = MainWindow(program)
    main.tick_targets({FOLDER})
    ws.shot("one-target-ticked")
    scanner = records.Log(ws.logs, "scanner")

    main.press_start()
    main.wait_scan_started()
    toolbar = main.toolbar_start()
    assert toolbar.name == "Stop" and a11y.checked(toolbar), \
        f"the toolbar's start button shows {a11y.describe(toolbar)} during the scan"
    assert not a11y.sensitive(main.targets_table()), "the target list can be edited during a scan"
    assert not a11y.sensitive(main.button("Cure")), "Cure can be pressed during a scan"
    ws.shot("scanning")
    images = progress_images(main)
    main.wait_scan_ended(30)
    assert len(images) >= 3, f"the progress bar showed only {len(images)} different pictures"
    assert not a11y.showing(main.progress_bar()), "the progress bar still shows after the scan"
    assert a11y.sensitive(main.targets_table())
    assert main.toolbar_start().name == "Start"

    # The findings, with the archive chain nested down to the member.
    wait.equal(lambda: fixtures.as_tree(main.results()), fixtures.findings_tree(FOLDER), 10,
               "the findings of the scan", show=fixtures.show_tree)
    rows = main.results()
    assert not any(r.ticked for r in rows), "a finding starts ticked"
    archive = next(r for r in rows if r.name == f"{FOLDER}/nested.zip")
    a11y.do(a11y.children(archive.cell)[-1], "expand or contract")
    ws.shot("findings-expanded")
    for name in ("Select all", "Clear"):
        assert a11y.sensitive(main.button(name)), f"{name} cannot be pressed with findings shown"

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


if __name__ == "__main__":
    step.main("scan", body)

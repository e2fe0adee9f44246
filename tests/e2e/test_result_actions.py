"""Acting on findings: Cure on two ticked rows changes their statuses to
the scanner's outcome and adds no row; Delete removes the ticked file from
disk and its row from the tree; Clear empties the tree and touches no
file. On the engine on libclamav (VT_E2E_ENGINE=clamav) Cure finds both
files incurable and leaves them as they were."""

import os

from vte2e import a11y, engine, fixtures, records, step, wait
from vte2e.mainwindow import MainWindow
from vte2e.quarantine import answer_delete_question

FOLDER = "e2e_actions"
# The test signature that plain-virus.exe carries (the stand-in's base
# keeps it in hex only): curing must cut it out of the file.
PLAIN_SIGNATURE = bytes.fromhex("56542d5354414e44494e3a504c41494e3a37633165")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def cure_run(ws, program, scanner, press):
    """Presses Cure; returns the arguments and the list file of the cure
    run the press started: from the stand-in's records, or caught from
    the engine while it runs."""
    if not engine.CLAMAV:
        press()
        run = scanner.wait_count(2, 15, "the cure run of the scanner")[1]
        with open(run["list_copy"], encoding="utf-8") as f:
            return scanner.args(run), f.read()
    watch = engine.Watch(ws.root, program.pid)
    press()
    run = watch.run()
    return run.args, run.listed


def body(s):
    ws = s.ws
    folder = ws.folder(FOLDER, fixtures.FINDINGS)
    curable = os.path.join(folder, "plain-virus.exe")
    incurable = os.path.join(folder, "stubborn.com")
    doomed = os.path.join(folder, "heuristic.sh")
    original_incurable = read(incurable)
    original_curable = read(curable)
    assert PLAIN_SIGNATURE in original_curable

    program = s.program().start()
    main = MainWindow(program)
    scanner = records.Log(ws.logs, "scanner")
    main.tick_targets({FOLDER})
    main.scan()
    wait.equal(lambda: fixtures.as_tree(main.results()), engine.findings_tree(FOLDER), 10,
               "the findings of the scan", show=fixtures.show_tree)
    before = main.results()

    # --- Cure --------------------------------------------------------------
    cure_rows = [f"{FOLDER}/plain-virus.exe", f"{FOLDER}/stubborn.com"]
    main.tick_results(cure_rows)
    cure = main.button("Cure")
    wait.until(lambda: a11y.sensitive(cure), 5, "Cure to become pressable with ticked rows")
    ws.shot("two-ticked")
    cure_args, cured_list = cure_run(ws, program, scanner, lambda: a11y.click(cure))
    main.wait_scan_ended(30)
    assert cure_args[1] == "-cu", f"the cure run got {cure_args}"
    # Canonical paths of the ticked top-level rows, in the tree's order
    # (the engine's workers tell their objects in the order they end).
    real_win = os.path.realpath(ws.win)
    order = [r.name for r in before if r.name in cure_rows] if engine.CLAMAV else cure_rows
    assert cured_list == "".join(f"{real_win}/{name}\n" for name in order), \
        f"cure list: {cured_list!r}"

    wait.equal(lambda: [r.status for r in main.results() if r.name in cure_rows],
               [engine.cure_outcome(True), engine.cure_outcome(False)], 10,
               "the outcomes of the cure run")
    after = main.results()
    assert [(r.name, r.level) for r in after] == [(r.name, r.level) for r in before], \
        "the cure run changed the rows: " + ", ".join(r.name for r in after)
    for r in after:
        if r.name not in cure_rows:
            assert r.status == next(b.status for b in before if b.name == r.name and b.level == r.level)
    if engine.CLAMAV:
        assert read(curable) == original_curable, "the engine changed a file it cannot cure"
    else:
        assert PLAIN_SIGNATURE not in read(curable), "the cured file still carries its signature"
    assert read(incurable) == original_incurable, "the incurable file was changed"
    ws.shot("cured")

    # The end of the cure run gives the controls back and says so.
    assert a11y.sensitive(main.button("Cure")) and main.start_button().name == "Start"
    checked, _, _ = main.run_end("Cure finished")
    assert checked >= len(cure_rows), f"the cure run reads {main.status_text()!r}"

    # --- Delete ------------------------------------------------------------
    main.tick_results([f"{FOLDER}/heuristic.sh"])
    # Untick the cured rows, so that only the one row is ticked.
    main.set_ticks(lambda: [r for r in main.results() if r.name in cure_rows],
                   lambda r: False, "the cured rows unticked")
    wait.until(lambda: [r.name for r in main.results() if r.ticked] == [f"{FOLDER}/heuristic.sh"],
               10, "only heuristic.sh ticked")
    a11y.click(main.button("Delete files"))
    answer_delete_question(program.app, "Delete permanently")
    wait.until(lambda: not os.path.exists(doomed), 10, f"{doomed} to be deleted")
    wait.until(lambda: f"{FOLDER}/heuristic.sh" not in [r.name for r in main.results()], 10,
               "the deleted file's row to leave the tree")
    names = [r.name for r in main.results()]
    assert names == [r.name for r in after if r.name != f"{FOLDER}/heuristic.sh"], names
    for path in (curable, incurable, os.path.join(folder, "adware.html")):
        assert os.path.exists(path), f"Delete removed {path} too"
    ws.shot("deleted")

    # --- Clear ---------------------------------------------------------------
    a11y.click(main.button("Clear"))
    wait.until(lambda: main.results() == [], 10, "the findings tree to be empty")
    assert not a11y.sensitive(main.button("Clear")) and not a11y.sensitive(main.button("Select all"))
    for name in ("plain-virus.exe", "stubborn.com", "adware.html", "nested.zip"):
        assert os.path.exists(os.path.join(folder, name)), f"Clear removed {name}"
    ws.shot("cleared")


if __name__ == "__main__":
    step.main("result_actions", body)

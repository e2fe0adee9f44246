"""The options dialog reaches the scanner: a new action for infected
objects and a new excluded path, applied, are in the configuration of the
next scan and change what it does; the Fast check mode chosen in the menu
puts the Fast preset into the configuration after that."""

import os

from vte2e import a11y, records, step, wait
from vte2e.dialogs import Dialog, choose_file, wait_closed, window
from vte2e.mainwindow import MainWindow
from vte2e.settings import Settings

FOLDER = "e2e_options"
PLAIN_SIGNATURE = bytes.fromhex("56542d5354414e44494e3a504c41494e3a37633165")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def last_configuration(scanner, count):
    runs = scanner.wait_count(count, 15, f"scanner run {count}")
    assert len(runs) == count, f"{len(runs)} scanner runs, expected {count}"
    return Settings.read(runs[-1]["ini_copy"])


def body(s):
    ws = s.ws
    folder = ws.folder(FOLDER, [("infected/plain-virus.exe", "kept.exe"),
                                ("infected/plain-virus.exe", "excluded.exe"),
                                "infected/heuristic.sh"])
    excluded = os.path.join(folder, "excluded.exe")
    program = s.program().start()
    main = MainWindow(program)
    scanner = records.Log(ws.logs, "scanner")
    main.tick_targets({FOLDER})

    # --- the options dialog ------------------------------------------------
    a11y.click(main.button("Options"))
    options = Dialog(program.app, window(program.app, "Options"))
    options.page("Actions")
    options.choose("Infected objects:", "Cure")
    ws.shot("options-actions")
    options.page("General")
    before = options.rows("Excluded paths")
    a11y.click(options.button("Add"))
    choose_file(program.app, excluded)
    wait.until(lambda: options.rows("Excluded paths") == before + [excluded], 10,
               "the new excluded path in the list")
    ws.shot("options-general")
    a11y.click(options.button("Apply", anywhere=True))
    a11y.click(options.button("Close", anywhere=True))
    wait_closed(program.app, "Options")

    main.scan()
    conf = last_configuration(scanner, 1)
    assert conf.word("Scanner", "InfectedFiles") == "Cure", conf.word("Scanner", "InfectedFiles")
    assert conf.strings("Scanner", "ExcludePaths") == before + [excluded], \
        conf.strings("Scanner", "ExcludePaths")
    # ... and the scanner acted on them: the infected file was cured during
    # the scan, the excluded one was left alone and has no row.
    wait.equal(lambda: {r.name: r.status for r in main.results()}, {
        f"{FOLDER}/heuristic.sh": "probably infected with Vt.Test.Heur",
        f"{FOLDER}/kept.exe": "cured!",
    }, 10, "the findings: the infected file cured, the excluded one absent")
    assert PLAIN_SIGNATURE not in read(os.path.join(folder, "kept.exe"))
    assert PLAIN_SIGNATURE in read(excluded), "the excluded file was cured"
    ws.shot("scanned-with-options")

    # --- the Fast check mode from the menu -----------------------------------
    fast = main.menu_item("Settings", "Fast check")
    a11y.click(fast)
    wait.until(lambda: a11y.checked(fast), 5, "the Fast check item to be chosen")
    main.scan()
    conf = last_configuration(scanner, 2)
    fast_preset = {
        ("GUI", "GUI_CheckMode"): "Fast",
        ("Scanner", "HeuristicAnalysis"): "No",
        ("Scanner", "ScanPriority"): "-5",
        ("Scanner", "ScanFiles"): "ByFormat",
        ("Scanner", "FollowLinks"): "No",
        # Fast scans archives only where mail files are scanned too.
        ("Scanner", "CheckArchives"): conf.word("Scanner", "CheckEMailFiles"),
        # What the options dialog set stays.
        ("Scanner", "InfectedFiles"): "Cure",
    }
    got = {key: conf.word(*key) for key in fast_preset}
    assert got == fast_preset, f"the configuration after Fast: {got}"
    assert conf.strings("Scanner", "ExcludePaths") == before + [excluded]
    ws.shot("fast-mode")


if __name__ == "__main__":
    step.main("options", body)

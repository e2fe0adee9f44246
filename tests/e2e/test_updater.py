"""The updater window tells what came of a run. Update shows it and starts
the updater, which gets no argument; a success says how many bases were
updated and how many records they hold now, is kept as the last update in
the settings file and on the options dialog's information page, and the
window closes by itself. A failure says why and waits for the user; a run
stopped with the window's Stop button ends the updater at once and is told
as stopped, not as failed."""

import os
import time

from vte2e import a11y, records, step, wait
from vte2e.dialogs import wait_closed
from vte2e.mainwindow import MainWindow
from vte2e.program import process_exists, wait_gone
from vte2e.updater import (TITLE, UpdaterWindow, check_update_noted, last_update, minute,
                           signature_records)

UPDATE_SECONDS = 2  # how long one run of the stand-in updater takes
SHOWN_SECONDS = 5  # how long a result that is no failure stays on screen
FAIL_REASON = "the mirror is closed for the end-to-end test"


def body(s):
    ws = s.ws
    ini = os.path.join(ws.home, ".vantor", "vantor.ini")
    log = os.path.join(ws.home, ".vantor", "logs", "updater.log")
    updater = records.Log(ws.logs, "updater")

    # --- a run that succeeds -------------------------------------------------
    program = s.program(env={"VT_UPDATER_SECONDS": str(UPDATE_SECONDS)}).start()
    main = MainWindow(program)
    wait.until(lambda: os.path.isfile(ini), 10, "the settings file of the first start")
    assert last_update(ini)[0] == "unknown", last_update(ini)
    before = minute()
    a11y.click(main.button("Update"))
    run = UpdaterWindow(program.app)
    ws.shot("updater-running")
    start = updater.wait_count(1, 10, "the updater to start")[0]
    assert start["event"] == "start"
    assert updater.args(start) == [f"{ws.root}/opt/vantor/updater"], \
        f"the updater got arguments: {updater.args(start)}"
    result = run.wait_result(UPDATE_SECONDS + 20)
    after = minute()
    ws.shot("updater-finished")
    count = signature_records(ws.bases)
    assert result.title == "Update finished", result
    assert result.details == ("1 virus database was updated.\n"
                              f"The databases hold {count} records now.\n"
                              "The updater ended with exit status 0."), result
    assert result.log_heading == f"The last lines of its log file {log}:", result
    assert any(line.endswith("daily.vdb: updated") for line in result.log_lines), result
    assert ("end", start["pid"]) in [(r["event"], r["pid"]) for r in updater.records()], \
        "the window told the result before the updater had finished"
    wait_closed(program.app, TITLE, timeout=SHOWN_SECONDS + 15)
    wait_gone(int(start["pid"]), 5, "the finished updater")

    when = check_update_noted(ws, program, main, ini, before, after, count)
    assert program.close_window() == 0

    # --- a run that fails ------------------------------------------------------
    program = s.program(env={"VT_UPDATER_SECONDS": "1", "VT_UPDATER_MODE": "fail",
                             "VT_UPDATER_FAIL_REASON": FAIL_REASON}).start()
    main = MainWindow(program)
    a11y.click(main.button("Update"))
    run = UpdaterWindow(program.app)
    result = run.wait_result(20)
    ws.shot("updater-failed")
    assert result.title == "Update failed", result
    assert f"Reason: {FAIL_REASON}" in result.details.split("\n"), result
    assert "The updater ended with exit status 1." in result.details.split("\n"), result
    assert f"Update failed: {FAIL_REASON}" in result.log_lines, result
    run.stays_open(SHOWN_SECONDS + 2)
    assert last_update(ini) == (when, str(count)), "a failed run changed the last update"
    a11y.click(run.button("Close", anywhere=True))
    wait_closed(program.app, TITLE)
    assert program.close_window() == 0

    # --- a run stopped by the user --------------------------------------------
    program = s.program(env={"VT_UPDATER_MODE": "slow"}).start()
    main = MainWindow(program)
    a11y.click(main.button("Update"))
    run = UpdaterWindow(program.app)
    third = wait.until(lambda: [r for r in updater.records() if r["event"] == "start"][2:], 10,
                       "the third updater run")[0]
    pid = int(third["pid"])
    stopped_at = time.monotonic()
    a11y.click(run.button("Stop", anywhere=True))
    # Left alone, the slow run takes two minutes.
    wait_gone(pid, 30, "the stopped updater")
    took = time.monotonic() - stopped_at
    assert took < 20, f"the updater ended {took:.1f} s after Stop: it was not stopped"
    result = run.wait_result(10)
    ws.shot("updater-stopped")
    assert result.title == "Update stopped", result
    assert result.details.startswith("The update was stopped before it was complete."), result
    assert "Update stopped" in result.log_lines, result
    assert ("stopped", third["pid"]) in [(r["event"], r["pid"]) for r in updater.records()], \
        "the stopped updater did not hear of the stop"
    ppid = int(third["ppid"])
    if ppid != program.pid:
        # Run through a shell of its own: that shell must be gone too.
        assert not process_exists(ppid), f"the updater's shell {ppid} still runs"
    wait_closed(program.app, TITLE, timeout=SHOWN_SECONDS + 15)
    assert last_update(ini) == (when, str(count)), "a stopped run changed the last update"
    assert program.running(), "the program ended with the updater"
    assert a11y.sensitive(main.button("Update"))


if __name__ == "__main__":
    step.main("updater", body)

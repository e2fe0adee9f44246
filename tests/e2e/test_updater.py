"""The updater window: Update shows it and starts the updater, which gets
no argument; the window closes by itself when the updater ends. A second
run stopped with the window's Stop button ends the updater at once and
closes the window."""

import time

from vte2e import a11y, records, step, wait
from vte2e.dialogs import Dialog, wait_closed, window
from vte2e.mainwindow import MainWindow
from vte2e.program import process_exists, wait_gone

UPDATE_SECONDS = 3  # how long one run of the stand-in updater takes


def body(s):
    ws = s.ws
    program = s.program(env={"VT_UPDATER_SECONDS": str(UPDATE_SECONDS)}).start()
    main = MainWindow(program)
    updater = records.Log(ws.logs, "updater")

    # --- a run that ends by itself ------------------------------------------
    a11y.click(main.button("Update"))
    shown = window(program.app, "Updater")
    assert a11y.showing(shown)
    ws.shot("updater-running")
    start = updater.wait_count(1, 10, "the updater to start")[0]
    assert start["event"] == "start"
    assert updater.args(start) == [f"{ws.root}/opt/vantor/updater"], \
        f"the updater got arguments: {updater.args(start)}"
    wait_closed(program.app, "Updater", timeout=UPDATE_SECONDS + 15)
    events = [(r["event"], r["pid"]) for r in updater.records()]
    assert ("end", start["pid"]) in events, \
        f"the window closed before the updater had finished: {events}"
    wait_gone(int(start["pid"]), 5, "the finished updater")

    # --- a run stopped by the user ------------------------------------------
    a11y.click(main.button("Update"))
    run = Dialog(program.app, window(program.app, "Updater"))
    second = wait.until(lambda: [r for r in updater.records() if r["event"] == "start"][1:], 10,
                        "the second updater run")[0]
    pid = int(second["pid"])
    stopped_at = time.monotonic()
    a11y.click(run.button("Stop", anywhere=True))
    wait_closed(program.app, "Updater", timeout=5)
    wait_gone(pid, 5, "the stopped updater")
    took = time.monotonic() - stopped_at
    assert took < UPDATE_SECONDS - 0.5, f"the updater ended {took:.1f} s after Stop: it was not stopped"
    assert ("end", second["pid"]) not in [(r["event"], r["pid"]) for r in updater.records()], \
        "the stopped updater ran to its end"
    ppid = int(second["ppid"])
    if ppid != program.pid:
        # Run through a shell of its own: that shell must be gone too.
        assert not process_exists(ppid), f"the updater's shell {ppid} still runs"
    assert program.running(), "the program ended with the updater"
    assert a11y.sensitive(main.button("Update"))
    ws.shot("updater-stopped")


if __name__ == "__main__":
    step.main("updater", body)

"""Stop during a long scan: the scan ends within 3 seconds, whether the
scanner obeys the stop signal or has to be killed, and no temporary file
of the scan is left in /tmp."""

import os
import time

from vte2e import a11y, records, step, wait
from vte2e.mainwindow import MainWindow
from vte2e.program import wait_gone

FOLDER = "e2e_stop"
CASES = (
    # (label, scanner environment)
    ("obeys-stop", {}),
    ("ignores-stop", {"VT_SCANNER_IGNORE_USR1": "1"}),
)


def body(s):
    ws = s.ws
    ws.folder(FOLDER, [("infected/plain-virus.exe", f"{i:02d}-virus.exe") for i in range(30)])
    for number, (label, env) in enumerate(CASES, start=1):
        s.log(f"case {label}")
        # The stand-in waits this long before each report line.
        program = s.program(env=dict(env, VT_SCANNER_DELAY_MS="500")).start()
        main = MainWindow(program)
        scanner = records.Log(ws.logs, "scanner")
        main.tick_targets({FOLDER})
        main.press_start()
        run = scanner.wait_count(number, 15, "the scanner to start")[-1]
        wait.until(lambda: main.results(), 15, "the first finding of the long scan")
        ws.shot(f"{label}-scanning")
        assert main.scanning()

        stop = main.start_button()
        assert stop.name == "Stop"
        pressed = time.monotonic()
        a11y.click(stop)
        main.wait_scan_ended(timeout=10)
        took = time.monotonic() - pressed
        s.log(f"{label}: the scan ended {took:.2f} s after Stop")
        assert took < 3.0, f"{label}: the scan took {took:.2f} s to end after Stop"
        wait_gone(int(run["pid"]), 3.0 - min(took, 2.9), f"{label}: the scanner")
        assert not a11y.showing(main.progress_bar())
        args = scanner.args(run)
        for name in (args[2][3:], args[3][5:]):
            assert not os.path.exists(name), f"{label}: {name} is left in /tmp"
        assert len(main.results()) < 30, f"{label}: the scan ran to its end"
        ws.shot(f"{label}-stopped")
        assert program.close_window() == 0


if __name__ == "__main__":
    step.main("stop", body)

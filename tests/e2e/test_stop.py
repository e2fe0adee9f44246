"""Stop during a long scan: the scan ends within seconds, whether the
scanner obeys the stop signal or has to be killed, and no temporary file
of the scan is left in /tmp; the status bar says the scan was stopped. The engine on libclamav (VT_E2E_ENGINE=clamav)
always obeys: it is stopped in the middle of large files on all its
workers, and neither its processes nor its private folder outlive it."""

import os
import time

from vte2e import a11y, engine, records, step, wait
from vte2e.mainwindow import MainWindow
from vte2e.program import wait_gone

FOLDER = "e2e_stop"
CASES = (
    # (label, scanner environment)
    ("obeys-stop", {}),
    ("ignores-stop", {"VT_SCANNER_IGNORE_USR1": "1"}),
)
# Files the engine takes long over: holes that read as zeros, which
# libclamav reads at about 100 MB/s here (and the scan cannot end before
# Stop even a hundred times faster).
LONG_FILES = 4
LONG_SIZE = 2000 << 20
# How long after Stop the scan may take to end, on a loaded machine.
STOP_BOUND = 8.0


def long_scan(ws):
    """The folder and the environment of a scan that lasts: the stand-in
    waits before each report line; the engine gets large files after the
    findings, and a private runtime folder of the test's own."""
    folder = ws.folder(FOLDER, [("infected/plain-virus.exe", f"{i:02d}-virus.exe") for i in range(30)])
    if not engine.CLAMAV:
        return CASES, {"VT_SCANNER_DELAY_MS": "500"}
    for i in range(LONG_FILES):
        with open(os.path.join(folder, f"zz-long-{i}.bin"), "wb") as f:
            f.truncate(LONG_SIZE)
    runtime = os.path.join(ws.work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return CASES[:1], {"XDG_RUNTIME_DIR": runtime}


def started_run(scanner, number, watch):
    """(pid, arguments) of the run a Start press began: the stand-in's
    record, or the engine caught from outside while it runs."""
    if watch is None:
        run = scanner.wait_count(number, 15, "the scanner to start")[-1]
        return int(run["pid"]), scanner.args(run)
    run = watch.run()
    return run.pid, run.args


def body(s):
    ws = s.ws
    cases, scan_env = long_scan(ws)
    for number, (label, env) in enumerate(cases, start=1):
        s.log(f"case {label}")
        program = s.program(env=dict(env, **scan_env)).start()
        main = MainWindow(program)
        scanner = records.Log(ws.logs, "scanner")
        main.tick_targets({FOLDER})
        watch = engine.Watch(ws.root, program.pid, scan_env["XDG_RUNTIME_DIR"]) \
            if engine.CLAMAV else None
        main.press_start()
        pid, args = started_run(scanner, number, watch)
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
        # A scanner that ignores the signal is killed 2 s after it; left
        # alone, the stand-in's scan would take 15 s more (and show all 30
        # findings, checked below).
        assert took < STOP_BOUND, f"{label}: the scan took {took:.2f} s to end after Stop"
        wait_gone(pid, 5.0, f"{label}: the scanner")
        assert not a11y.showing(main.progress_bar())
        checked, detections, _ = main.run_end("Scan stopped")
        assert detections == len(main.results()) and checked >= detections, \
            f"{label}: the stopped run reads {main.status_text()!r}"
        for name in (args[2][3:], args[3][5:]):
            assert not os.path.exists(name), f"{label}: {name} is left in /tmp"
        if engine.CLAMAV:
            check_engine_stopped(s, program, scan_env["XDG_RUNTIME_DIR"], watch.run())
        else:
            assert len(main.results()) < 30, f"{label}: the scan ran to its end"
        ws.shot(f"{label}-stopped")
        assert program.close_window() == 0


def check_engine_stopped(s, program, runtime, run):
    """Every worker of the engine ended with it, in the middle of its large
    file, and its private folder went with it."""
    echoed = program.output().splitlines()
    for i in range(LONG_FILES):
        told = [line for line in echoed if f"{FOLDER}/zz-long-{i}.bin" in line]
        assert told and all("scanning of this object is aborted" in line for line in told), \
            f"zz-long-{i}.bin was told as {told}, not as aborted"
    assert run.private_seen, "the engine's private folder was never seen"
    assert not engine.engine_processes(s.ws.root, program.pid), "a worker of the engine outlived it"
    left = engine.private_folders(runtime)
    assert not left, f"the engine left {left} in its runtime folder"


if __name__ == "__main__":
    step.main("stop", body)

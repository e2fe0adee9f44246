"""Update on the ClamAV engine: the root's updater runs Debian's freshclam
for the user's own database folder, from a mirror of the test's own on
127.0.0.1. A scan misses a file whose signature only the mirror's daily
database has; Update brings it, the window says so, the information page
shows the new date and count, and the next scan finds the file. A mirror
that serves no database, one that is gone, and a Stop in the middle of a
download are told as such, and leave the database the user has."""

import os

from vte2e import a11y, engine, step, wait
from vte2e.clamav_mirror import Mirror, PointedSources, signature_records
from vte2e.dialogs import wait_closed
from vte2e.mainwindow import MainWindow
from vte2e.updater import TITLE, UpdaterWindow, check_update_noted, last_update, minute

FOLDER = "e2e_clamav_update"
FILES = (("infected/fresh.html", "fresh.html"), ("infected/plain-virus.exe", "plain-virus.exe"))
FRESH = f"{FOLDER}/fresh.html"
PLAIN = f"{FOLDER}/plain-virus.exe"
SHOWN_SECONDS = 5  # how long a result that is no failure stays on screen


def findings(main):
    wait.until(lambda: main.results() is not None, 10, "the findings tree")
    return {r.name: r.status for r in main.results() if r.level == 0}


def run_update(program, main, timeout=60):
    a11y.click(main.button("Update"))
    window = UpdaterWindow(program.app)
    return window, window.wait_result(timeout)


def body(s):
    if not engine.CLAMAV:
        raise step.Skipped("this step needs the root whose scanner is the ClamAV engine")
    ws = s.ws
    ws.folder(FOLDER, FILES)
    runtime = os.path.join(ws.work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    ini = os.path.join(ws.home, ".vantor", "vantor.ini")
    bases = os.path.join(ws.home, ".vantor", "local-bases")
    log = os.path.join(ws.home, ".vantor", "logs", "updater.log")
    newer = os.path.join(ws.root, "var", "vantor", "clamav-mirror", "vantor-daily.ndb")
    with open(newer, "rb") as f:
        daily = f.read()

    mirror = Mirror()
    url = mirror.url("vantor-daily.ndb")
    try:
        with PointedSources(ws.root, url):
            program = s.program(env={"XDG_RUNTIME_DIR": runtime}).start()
            main = MainWindow(program)
            wait.until(lambda: os.path.isfile(ini), 10, "the settings file of the first start")
            main.tick_targets({FOLDER})

            # --- the bases as installed miss the fresh file ------------------
            main.scan()
            ws.shot("before-update")
            wait.until(lambda: PLAIN in findings(main), 10, "the plain virus to be found")
            assert FRESH not in findings(main), findings(main)

            # --- Update brings the mirror's daily database -------------------
            mirror.serve(daily)
            before = minute()
            run, result = run_update(program, main)
            after = minute()
            ws.shot("updater-finished")
            count = signature_records(bases)
            assert result.title == "Update finished", result
            assert result.details == ("1 virus database was updated.\n"
                                      f"The databases hold {count} records now.\n"
                                      "The updater ended with exit status 0."), result
            assert result.log_heading == f"The last lines of its log file {log}:", result
            assert any("vantor-daily.ndb updated" in line for line in result.log_lines), result
            assert mirror.requests == ["/vantor-daily.ndb"], mirror.requests
            with open(os.path.join(bases, "vantor-daily.ndb"), "rb") as f:
                assert f.read() == daily, "the user's folder does not hold the mirror's database"
            assert not os.path.islink(os.path.join(bases, "vantor-daily.ndb"))
            wait_closed(program.app, TITLE, timeout=SHOWN_SECONDS + 15)

            when = check_update_noted(ws, program, main, ini, before, after, count)

            # --- the next scan finds what the old bases missed ---------------
            main.scan()
            ws.shot("after-update")
            wait.until(lambda: FRESH in findings(main), 10, "the fresh file to be found")
            assert findings(main)[FRESH] == "infected with Win.Test.Vt.Test.Fresh.UNOFFICIAL", \
                findings(main)

            # --- a mirror that serves no database -----------------------------
            mirror.serve(b"<html><body>This mirror has moved.</body></html>\n")
            run, result = run_update(program, main)
            ws.shot("updater-not-a-database")
            assert result.title == "Update failed", result
            reason = (f"Reason: vantor-daily.ndb from {url}: the file fetched is not a database "
                      "ClamAV can load (Malformed database)")
            assert reason in result.details.split("\n"), result
            run.stays_open(SHOWN_SECONDS + 2)
            assert last_update(ini) == (when, str(count)), "a failed run changed the last update"
            a11y.click(run.button("Close", anywhere=True))
            wait_closed(program.app, TITLE)

            # --- a Stop in the middle of a download ---------------------------
            mirror.serve(daily + b"# one line more\n", Mirror.STALL)
            asked = len(mirror.requests)
            a11y.click(main.button("Update"))
            run = UpdaterWindow(program.app)
            wait.until(lambda: len(mirror.requests) > asked, 30, "freshclam to ask the mirror")
            a11y.click(run.button("Stop", anywhere=True))
            result = run.wait_result(20)
            ws.shot("updater-stopped")
            assert result.title == "Update stopped", result
            # Its own last line: it ended by itself on the window's SIGTERM,
            # and was not killed two seconds later.
            assert result.log_lines[-1:] == ["Update stopped by request"], result
            assert "The updater ended with exit status 143." in result.details.split("\n"), result
            left = [n for n in os.listdir(runtime) if n.startswith("vantor-update-")]
            assert left == [], f"the updater left its private folder {left}"
            wait_closed(program.app, TITLE, timeout=SHOWN_SECONDS + 15)

            # --- a mirror that is gone ----------------------------------------
            mirror.go_down()
            run, result = run_update(program, main)
            ws.shot("updater-mirror-gone")
            assert result.title == "Update failed", result
            assert (f"Reason: vantor-daily.ndb from {url}: Couldn't connect to server"
                    in result.details.split("\n")), result
            a11y.click(run.button("Close", anywhere=True))
            wait_closed(program.app, TITLE)

            # Nothing of the failed or stopped runs reached the user's folder.
            with open(os.path.join(bases, "vantor-daily.ndb"), "rb") as f:
                assert f.read() == daily, "a failed or stopped run changed the user's database"
            leftovers = [n for n in os.listdir(bases) if n.startswith(("tmp.", ".vantor-update-st"))]
            assert leftovers == [], leftovers
            assert last_update(ini) == (when, str(count))
            assert program.close_window() == 0
    finally:
        mirror.close()


if __name__ == "__main__":
    step.main("clamav_update", body)

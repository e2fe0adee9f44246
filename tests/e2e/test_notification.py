"""The end of a scan told to a user who looked away: with another window
in front, the scan's end comes as a desktop notification of the session's
notification server (the test's own), saying finished and the counts the
status bar says; picking it brings the program's window to the front.
While the window is the active one, nothing is shown."""

import subprocess

import pyatspi

from vte2e import a11y, fixtures, notifications, step, wait
from vte2e.mainwindow import MainWindow

FOLDER = "e2e_notification"


def active(main):
    return a11y.has(main.frame, pyatspi.STATE_ACTIVE)


def body(s):
    ws = s.ws
    ws.folder(FOLDER, fixtures.FINDINGS)
    server = notifications.Server()
    # Another program's window: the user is working there.
    other = subprocess.Popen(["xlogo"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        program = s.program().start()
        main = MainWindow(program)
        main.tick_targets({FOLDER})
        notifications.focus("xlogo")
        wait.until(lambda: not active(main), 10, "the other window to take the focus")
        main.scan(60)
        shown = wait.until(server.shown, 15, "a notification of the scan's end")
        nid, summary, text, actions = shown[0]
        assert summary == "Scan finished", summary
        assert text == main.status_text(), f"{text!r} against the status bar's {main.status_text()!r}"
        assert actions == ["default", "Show the window"], actions
        ws.shot("notified")

        server.invoke(nid)
        wait.until(lambda: active(main), 10, "the notification to bring the window back")
        ws.shot("window-back")

        # With the window in front, a scan's end is no news.
        main.scan(60)
        wait.until(lambda: main.status_text().startswith("Scan finished"), 10, "the second end")
        assert len(server.shown()) == 1, f"notified while the window was active: {server.shown()}"
    finally:
        other.terminate()
        other.wait(10)
        server.stop()


if __name__ == "__main__":
    step.main("notification", body)

"""Starting and ending the installed program, as a user does: no argument,
HOME of the test's own, the accessibility bridge loaded."""

import signal
import subprocess

from . import a11y, wait, x11

MAIN_TITLE = "Vantor Scanner"


class Program:
    def __init__(self, workspace, lang="C.UTF-8", env=None):
        self.ws = workspace
        self.lang = lang
        self.extra_env = env or {}
        self.process = None
        self.app = None
        self.window = None
        self.output_path = None
        self._output = None

    @property
    def pid(self):
        return self.process.pid

    def start(self, timeout=30.0, command=None):
        """`command`: the whole command line, when the program is started
        otherwise than by its path with no argument (a file manager's)."""
        self.output_path = self.ws.next_output()
        self._output = open(self.output_path, "wb")
        self.process = subprocess.Popen(
            command or [self.ws.program], env=self.ws.environment(self.lang, self.extra_env),
            cwd=self.ws.work, stdin=subprocess.DEVNULL, stdout=self._output,
            stderr=subprocess.STDOUT)
        self.app = a11y.application(self.process.pid, timeout)
        self.window = a11y.find(self.app, "frame", timeout=timeout,
                                where=lambda n: a11y.showing(n))
        return self

    def running(self):
        return self.process is not None and self.process.poll() is None

    def output(self):
        """What the program wrote to standard output and standard error."""
        if self.output_path is None:
            return ""
        with open(self.output_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def close_window(self, timeout=15.0):
        """Closes the main window through its frame (WM_DELETE_WINDOW) and
        waits for the program to end by itself. Returns its exit status."""
        with x11.Display() as display:
            if not display.request_close(self.pid, self.window.name):
                raise AssertionError(f"no window {self.window.name!r} of pid {self.pid} on the display")
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout} s of closing its window")
        self._finish()
        return status

    def stop(self):
        """Ends the program if it still runs (SIGTERM, then SIGKILL), by its pid."""
        if self.process is None:
            return
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        self._finish()

    def _finish(self):
        if self._output is not None:
            self._output.close()
            self._output = None
        self.app = None
        self.window = None


def process_exists(pid):
    """True while `pid` names a process that has not been reaped or is
    still running (a zombie counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False
    return state not in ("Z", "X")


def wait_gone(pid, timeout, what):
    wait.until(lambda: not process_exists(pid), timeout, f"{what} (pid {pid}) to end")

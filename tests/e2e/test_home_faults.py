"""The home folder fails the program, and the program still starts, works
and closes: HOME names a path under a regular file (no folder can be made
there, whoever runs the program: ENOTDIR), the disk is full (a file size
limit on the program's process, below the size of a settings file), and
HOME is empty (the per-user folder is then /tmp//.vantor/). Where the
machine lets a test make a mount namespace, also with HOME on a read-only
mount, which stops root too (EROFS)."""

import os
import resource
import shutil
import subprocess

from vte2e import a11y, step, wait
from vte2e.mainwindow import MainWindow
from vte2e.program import Program
from vte2e.settings import Settings


class LimitedProgram(Program):
    """The program with a file size limit from its first instruction on."""

    def __init__(self, workspace, limit):
        super().__init__(workspace)
        self.limit = limit

    def start(self, timeout=30.0):
        self.output_path = self.ws.next_output()
        self._output = open(self.output_path, "wb")
        limit = self.limit

        def lower_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE,
                               (limit, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

        # restore_signals (the default) gives the program SIGXFSZ's default
        # action back: without its own handling it would die at the limit.
        self.process = subprocess.Popen(
            [self.ws.program], env=self.ws.environment(self.lang, self.extra_env),
            cwd=self.ws.work, stdin=subprocess.DEVNULL, stdout=self._output,
            stderr=subprocess.STDOUT, preexec_fn=lower_limit)
        self.app = a11y.application(self.process.pid, timeout)
        self.window = a11y.find(self.app, "frame", timeout=timeout,
                                where=lambda n: a11y.showing(n))
        return self


class ReadOnlyHomeProgram(Program):
    """The program in a mount namespace of its own, where HOME is mounted
    read-only over itself. The shell and unshare exec, so the pid stays
    the program's."""

    def start(self, timeout=30.0):
        self.output_path = self.ws.next_output()
        self._output = open(self.output_path, "wb")
        self.process = subprocess.Popen(
            ["unshare", "-m", "sh", "-c", READ_ONLY_HOME + ' && exec "$1"', "sh",
             self.ws.program],
            env=self.ws.environment(self.lang, self.extra_env), cwd=self.ws.work,
            stdin=subprocess.DEVNULL, stdout=self._output, stderr=subprocess.STDOUT)
        self.app = a11y.application(self.process.pid, timeout)
        self.window = a11y.find(self.app, "frame", timeout=timeout,
                                where=lambda n: a11y.showing(n))
        return self


READ_ONLY_HOME = 'mount --bind "$HOME" "$HOME" && mount -o remount,bind,ro "$HOME"'


def toggle_subdirs(main):
    """Clicks "Scan subdirectories"; returns whether it was ticked before."""
    box = main.check_box("Scan subdirectories")
    was = a11y.checked(box)
    a11y.click(box)
    wait.until(lambda: a11y.checked(box) != was, 5, "the box to change")
    return was


def read(path):
    with open(path, "rb") as f:
        return f.read()


def home_under_a_file(s):
    ws = s.ws
    plain = os.path.join(ws.home, "plain")
    with open(plain, "w", encoding="utf-8") as f:
        f.write("a regular file, not a folder\n")
    program = s.program(env={"HOME": os.path.join(plain, "home")}).start()
    main = MainWindow(program)
    assert toggle_subdirs(main), "the defaults tick the box"
    ws.shot("home-under-a-file")
    status = program.close_window()
    assert status == 0, f"the program ended with status {status}"
    assert read(plain) == b"a regular file, not a folder\n", "the file in HOME's way changed"
    assert os.listdir(ws.home) == ["plain"], os.listdir(ws.home)
    assert "Can not read" not in program.output(), program.output()


def full_disk(s):
    ws = s.ws
    base = os.path.join(ws.home, ".vantor")
    ini = os.path.join(base, "vantor.ini")
    # A first start without limit writes the settings file.
    program = s.program().start()
    wait.until(lambda: os.path.isfile(ini) and os.path.getsize(ini) > 1024, 10,
               "the settings file of the first start")
    assert program.close_window() == 0
    before = read(ini)

    program = LimitedProgram(ws, 1024)
    s.programs.append(program)
    program.start()
    main = MainWindow(program)
    assert toggle_subdirs(main), "the settings file ticks the box"
    ws.shot("full-disk")
    status = program.close_window()
    assert status == 0, f"the program ended with status {status} (a signal: {status < 0})"
    assert read(ini) == before, "the save on a full disk changed the settings file"
    left = [n for n in os.listdir(base) if n.startswith("vantor.ini.")]
    assert not left, f"left behind: {left}"

    # The next start without limit still has the old settings.
    program = s.program().start()
    main = MainWindow(program)
    assert toggle_subdirs(main), "the old settings are gone"
    assert program.close_window() == 0


def read_only_home(s):
    ws = s.ws
    probe = subprocess.run(["unshare", "-m", "sh", "-c", READ_ONLY_HOME + ' && ! touch "$HOME/probe"'],
                           env=ws.environment(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
    if os.path.exists(os.path.join(ws.home, "probe")):
        os.unlink(os.path.join(ws.home, "probe"))
    if probe.returncode != 0:
        s.log("no read-only mount here: that case is not tried")
        return
    base = os.path.join(ws.home, ".vantor")
    ini = os.path.join(base, "vantor.ini")
    before = read(ini)
    ticked = Settings.read(ini).word("Scanner", "ScanSubDirectories") == "Yes"
    names = sorted(os.listdir(base))
    program = ReadOnlyHomeProgram(ws)
    s.programs.append(program)
    program.start()
    main = MainWindow(program)
    assert toggle_subdirs(main) == ticked, "the box does not show the settings file's value"
    ws.shot("read-only-home")
    status = program.close_window()
    assert status == 0, f"the program ended with status {status}"
    assert read(ini) == before, "the settings file changed"
    assert sorted(os.listdir(base)) == names, sorted(os.listdir(base))


def empty_home(s):
    shared = "/tmp/.vantor"
    try:
        os.mkdir(shared, 0o700)
    except FileExistsError:
        s.log(f"{shared} is in use: the empty HOME is not tried")
        return
    try:
        program = s.program(env={"HOME": ""}).start()
        main = MainWindow(program)
        ini = "/tmp//.vantor/vantor.ini"
        wait.until(lambda: os.path.isfile(ini) and os.path.getsize(ini) > 0, 10,
                   "the settings file under /tmp")
        assert toggle_subdirs(main)
        assert program.close_window() == 0
        with open(ini, encoding="utf-8") as f:
            assert "\nScanSubDirectories = No\n" in f.read(), "the change was not saved"
    finally:
        shutil.rmtree(shared, ignore_errors=True)


def body(s):
    home_under_a_file(s)
    shutil.rmtree(s.ws.home)
    os.makedirs(s.ws.home)
    full_disk(s)
    read_only_home(s)
    empty_home(s)


if __name__ == "__main__":
    step.main("home_faults", body)

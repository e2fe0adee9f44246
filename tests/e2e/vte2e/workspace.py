"""The places one test owns: its folder in the build tree (HOME, the
stand-ins' log folder, screenshots, the program's output) and a folder of
its own inside the private root's "win" tree, where the program works.

The program's working directory is the root's win/ (fixed when the
program is configured), and the scanner reports paths relative to it, so
what a test scans, cures or deletes lives in win/<folder> — a copy made
for this test and removed when it ends. Nothing else in win/ is touched.
"""

import atexit
import os
import shutil
import subprocess

IMPORT = "/usr/bin/import"  # ImageMagick's; an "import" earlier on PATH may be another program
FOLDERS_NOTE = "win-folders.txt"  # the folders a test made under win/, one a line


class Workspace:
    def __init__(self, name):
        self.name = name
        self.root = os.environ["VT_E2E_ROOT"]
        self.work = os.environ["VT_E2E_WORK"]
        self.program = os.path.join(self.root, "usr", "bin", "VantorGUI_Unix")
        self.win = os.path.join(self.root, "win")
        self.home = os.path.join(self.work, "home")
        self.logs = os.path.join(self.work, "standin-log")
        self.screens = os.path.join(self.work, "screens")
        self.bases = os.path.join(self.work, "bases")
        self._shots = 0
        self._outputs = 0
        self._folders = []
        for path in (self.home, self.logs, self.screens, self.bases):
            shutil.rmtree(path, ignore_errors=True)
            os.makedirs(path)
        # The updater stand-in brings bases up to date in place; it gets a
        # copy, so that no test changes what the root's scanner detects.
        system_bases = os.path.join(self.root, "var", "vantor", "bases")
        for entry in os.listdir(system_bases):
            shutil.copy2(os.path.join(system_bases, entry), self.bases)
        atexit.register(self.remove_folders)

    # --- the test's own part of the win tree ------------------------------
    def folder(self, name, files=()):
        """Creates win/<name> afresh with copies of `files`, each either a
        path relative to win/ (copied under its base name) or a
        (source relative to win/, destination relative to the folder) pair.
        Returns the folder's absolute path."""
        path = os.path.join(self.win, name)
        self._remove(path)
        # Noted before it exists, so that the session runner removes it
        # even when this process is killed.
        with open(os.path.join(self.work, FOLDERS_NOTE), "a", encoding="utf-8") as note:
            note.write(path + "\n")
        os.makedirs(path)
        self._folders.append(path)
        for item in files:
            source, target = item if isinstance(item, tuple) else (item, os.path.basename(item))
            destination = os.path.join(path, target)
            os.makedirs(os.path.dirname(destination), exist_ok=True)
            shutil.copy2(os.path.join(self.win, source), destination)
        return path

    @staticmethod
    def _remove(path):
        if not os.path.lexists(path):
            return
        # A cure or a failed delete may have left files without write
        # permission; removal must still succeed.
        for dirpath, dirnames, _ in os.walk(path):
            for d in dirnames:
                full = os.path.join(dirpath, d)
                if not os.path.islink(full):
                    os.chmod(full, 0o755)
        shutil.rmtree(path)

    def remove_folders(self):
        for path in self._folders:
            self._remove(path)
        self._folders = []

    # --- what the program and the stand-ins get ---------------------------
    def environment(self, lang="C.UTF-8", extra=None):
        env = {
            key: value for key, value in os.environ.items()
            if not key.startswith(("LC_", "VT_SCANNER_", "VT_UPDATER_", "GTK_"))
            and key not in ("LANG", "LANGUAGE", "NO_AT_BRIDGE", "LOCPATH")
        }
        env.update({
            "HOME": self.home,
            "LANG": lang,
            # Both modules are needed for GTK+ 2 to join the accessibility bus.
            "GTK_MODULES": "gail:atk-bridge",
            "VT_STANDIN_LOG_DIR": self.logs,
            "VT_UPDATER_BASES": self.bases,
        })
        if os.environ.get("VT_E2E_LOCPATH"):
            env["LOCPATH"] = os.environ["VT_E2E_LOCPATH"]
        env.update(extra or {})
        return env

    def next_output(self):
        """A new file for the output of the next program start."""
        self._outputs += 1
        return os.path.join(self.work, f"program-{self._outputs}.out")

    # --- screenshots --------------------------------------------------------
    def shot(self, label):
        """The whole screen into screens/NN-label.png."""
        self._shots += 1
        name = os.path.join(self.screens, f"{self._shots:02d}-{label}.png")
        subprocess.run([IMPORT, "-window", "root", name], check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return name

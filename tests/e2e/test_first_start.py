"""First start with an empty HOME: the per-user workspace and the settings
file appear, linked to the installation, and the target list offers the
sample tree."""

import os
import stat

from vte2e import a11y, step, wait
from vte2e.mainwindow import MainWindow
from vte2e.settings import Settings


def body(s):
    ws = s.ws
    assert os.listdir(ws.home) == [], "HOME must start empty"

    program = s.program().start()
    main = MainWindow(program)
    base = os.path.join(ws.home, ".vantor")
    ini = os.path.join(base, "vantor.ini")
    wait.until(lambda: os.path.isfile(ini) and os.path.getsize(ini) > 0, 10,
               "the settings file under HOME")
    ws.shot("first-start")

    # The settings file holds the proxy password: its owner only may read it.
    mode = stat.S_IMODE(os.stat(ini).st_mode)
    assert mode & 0o077 == 0, f"settings file mode {mode:o} lets others read it"

    # The workspace mirrors the installation by links: engine and language
    # file, and every virus base.
    def links(folder, source_dir):
        wanted = sorted(e for e in os.listdir(source_dir))
        made = {}
        for entry in os.listdir(folder):
            path = os.path.join(folder, entry)
            assert os.path.islink(path), f"{path} is not a link"
            made[entry] = os.readlink(path)
        assert sorted(made) == wanted, f"{folder} links {sorted(made)}, the installation has {wanted}"
        for entry, target in made.items():
            assert os.path.samefile(os.path.join(folder, entry), os.path.join(source_dir, entry)), \
                f"{folder}/{entry} points at {target}"

    wait.until(lambda: len(os.listdir(os.path.join(base, "local-lib"))) >= 2, 10,
               "the links to the engine and the language file")
    links(os.path.join(base, "local-lib"), os.path.join(ws.root, "opt", "vantor", "lib"))
    links(os.path.join(base, "local-bases"), os.path.join(ws.root, "var", "vantor", "bases"))
    for folder in ("update", "temp", "logs"):
        assert os.path.isdir(os.path.join(base, folder)), f"no {folder} folder in the workspace"

    # The settings were seeded from the system configuration and point the
    # scanner at the workspace.
    conf = Settings.read(ini)
    system = Settings.read(os.path.join(ws.root, "etc", "vantor", "vantor32.ini"))
    assert conf.strings("GUI", "GUI_MyIniFileName") == [ini]
    assert conf.strings("Scanner", "VirusBase") == [
        os.path.join(base, "local-bases") + "/*.vdb", os.path.join(base, "local-bases") + "/*.VDB"]
    assert conf.string("Scanner", "EnginePath") == os.path.join(base, "local-lib", "vantor32.dll")
    excluded = conf.strings("Scanner", "ExcludePaths")
    for path in system.strings("Scanner", "ExcludePaths"):
        assert path in excluded, f"the system's exclusion {path} is lost: {excluded}"
    assert base + "/" in excluded, f"the workspace is not excluded from scans: {excluded}"
    for key in ("MaxArchiveLevel", "MaxFileSizeToExtract", "InfectedFiles", "CheckArchives"):
        assert conf.word("Scanner", key) == system.word("Scanner", key), \
            f"{key}: {conf.word('Scanner', key)} in the user's file, {system.word('Scanner', key)} in the system's"

    # The target list offers every sample entry, ticked, in the order the
    # program took them from the working directory (newest insertion first).
    entries = [e for e in os.listdir(ws.win) if not e.startswith(".")]
    targets = main.targets()
    assert [t.name for t in targets] == list(reversed(entries)), \
        f"targets {[t.name for t in targets]}, win/ holds {entries}"
    assert all(t.ticked for t in targets), "a sample target starts unticked"
    assert a11y.checked(main.check_box("Scan subdirectories"))
    assert main.start_button().name == "Start"
    assert not a11y.showing(main.progress_bar()), "the progress bar shows before any scan"


if __name__ == "__main__":
    step.main("first_start", body)

"""The quarantine end to end: two findings of a scan go into it with the
Quarantine button and are gone from their places; "Delete files" asks
first and Cancel keeps the file; the Quarantine window from the File menu
lists the two, and Restore puts one back byte for byte with its mode and
its time, while the other stays in the quarantine."""

import os

from vte2e import a11y, fixtures, step, wait
from vte2e.mainwindow import MainWindow
from vte2e.quarantine import QuarantineWindow, answer_delete_question

FOLDER = "e2e_quarantine"
MOVED = "moved to quarantine"
# A time far from now, with nanoseconds, that the restore must give back.
MTIME_NS = 1262304000_123456789


def read(path):
    with open(path, "rb") as f:
        return f.read()


def body(s):
    ws = s.ws
    folder = ws.folder(FOLDER, fixtures.FINDINGS)
    real = os.path.realpath(folder)
    restored = os.path.join(folder, "plain-virus.exe")
    kept = os.path.join(folder, "adware.html")
    asked = os.path.join(folder, "heuristic.sh")
    os.chmod(restored, 0o751)
    os.utime(restored, ns=(MTIME_NS, MTIME_NS))
    os.chmod(kept, 0o600)
    original = read(restored)
    original_kept = read(kept)

    program = s.program().start()
    main = MainWindow(program)
    main.tick_targets({FOLDER})
    main.scan()
    wait.equal(lambda: fixtures.as_tree(main.results()), fixtures.findings_tree(FOLDER), 10,
               "the findings of the scan", show=fixtures.show_tree)

    # --- Quarantine two findings -------------------------------------------
    rows = [f"{FOLDER}/plain-virus.exe", f"{FOLDER}/adware.html"]
    main.tick_results(rows)
    button = main.button("Quarantine")
    wait.until(lambda: a11y.sensitive(button), 5, "Quarantine to become pressable")
    ws.shot("two-ticked")
    a11y.click(button)
    wait.until(lambda: not os.path.lexists(restored) and not os.path.lexists(kept), 10,
               "the two files to leave their places")
    wait.equal(lambda: [(r.status, r.ticked) for r in main.results() if r.name in rows],
               [(MOVED, False), (MOVED, False)], 10, "the rows of the quarantined files")
    assert os.path.exists(asked) and os.path.exists(os.path.join(folder, "stubborn.com"))
    ws.shot("quarantined")

    # --- Delete asks first; Cancel keeps the file -----------------------------
    main.tick_results([f"{FOLDER}/heuristic.sh"])
    a11y.click(main.button("Delete files"))
    texts = answer_delete_question(program.app, "Cancel")
    assert any(t == f'Delete "{FOLDER}/heuristic.sh"?' for t in texts), texts
    assert os.path.exists(asked), "Cancel deleted the file"
    assert f"{FOLDER}/heuristic.sh" in [r.name for r in main.results()]

    # --- The window lists both; Restore one ---------------------------------
    a11y.click(main.menu_item("File", "Quarantine…"))
    window = QuarantineWindow(program.app)
    places = sorted([os.path.join(real, "plain-virus.exe"), os.path.join(real, "adware.html")])
    assert sorted(window.places()) == places, window.places()
    assert window.total().startswith("2 files, "), window.total()
    ws.shot("quarantine-window")
    window.select(os.path.join(real, "plain-virus.exe"))
    restore = window.button("Restore")
    wait.until(lambda: a11y.sensitive(restore), 5, "Restore to become pressable")
    a11y.click(restore)
    wait.until(lambda: os.path.exists(restored), 10, f"{restored} to be back")
    window.wait_places([os.path.join(real, "adware.html")])
    assert read(restored) == original, "the restored file's bytes differ"
    st = os.stat(restored)
    assert st.st_mode & 0o7777 == 0o751, oct(st.st_mode)
    assert st.st_mtime_ns == MTIME_NS, st.st_mtime_ns
    assert not os.path.lexists(kept), "the other file left the quarantine too"
    assert window.message() == f'"{os.path.join(real, "plain-virus.exe")}" is back in its place.', \
        window.message()
    assert window.total().startswith("1 file, "), window.total()
    ws.shot("restored")
    window.close()

    # What stays quarantined is whole: its content is the file's bytes.
    store = os.path.join(ws.home, ".vantor", "quarantine")
    contents = [n for n in os.listdir(store) if len(n) == 32]
    assert len(contents) == 1, os.listdir(store)
    assert read(os.path.join(store, contents[0])) == original_kept


if __name__ == "__main__":
    step.main("quarantine", body)

"""The program in German (de_DE.UTF-8): the Start and Stop labels and the
check-mode descriptions come from the German catalogue, while the
scanner's report phrases in the findings stay as the scanner wrote them."""

from vte2e import a11y, step, wait
from vte2e.catalogue import Catalogue, plain_markup
from vte2e.dialogs import Dialog, window
from vte2e.mainwindow import MainWindow

FOLDER = "e2e_german"
# The beginnings of the three check-mode descriptions (the program's own
# English texts), by which their catalogue entries are found.
DESCRIPTIONS = (
    ("_Fast", "Only the files whose internal layout"),
    ("_Advanced", "This mode is intended for experienced users only."),
    ("F_ull", "All selected objects are scanned"),
)


def body(s):
    ws = s.ws
    de = Catalogue("de")
    ws.folder(FOLDER, ["infected/plain-virus.exe", "infected/adware.html"])
    program = s.program(lang="de_DE.UTF-8", env={"VT_SCANNER_DELAY_MS": "100"}).start()
    main = MainWindow(program, tr=de.shown)

    start, stop = de("Start"), de("Stop")
    assert (start, stop) != ("Start", "Stop")
    assert main.start_button().name == start, a11y.describe(main.start_button())
    assert main.toolbar_start().name == start, a11y.describe(main.toolbar_start())
    main.tick_targets({FOLDER})
    main.press_start()
    main.wait_scan_started()
    assert main.toolbar_start().name == stop
    ws.shot("german-scanning")
    main.wait_scan_ended()
    assert main.toolbar_start().name == start

    wait.equal(lambda: {r.name: r.status for r in main.results()}, {
        f"{FOLDER}/plain-virus.exe": "infected with Vt.Test.Plain",
        f"{FOLDER}/adware.html": "contains an advertising software Vt.Test.Banner",
    }, 10, "the findings with the scanner's own phrases")
    ws.shot("german-findings")

    a11y.click(main.button(de.shown("Options")))
    options = Dialog(program.app, window(program.app, de.shown("Options")))
    options.page(de.shown("_Check mode"))
    for radio, beginning in DESCRIPTIONS:
        english, german = de.containing(beginning)
        expected = plain_markup(german)
        assert expected != plain_markup(english)
        options.pick_radio(de.shown(radio))
        wait.until(lambda: a11y.find_all(options.current, "label", expected), 5,
                   f"the {radio} description in German")
        ws.shot(f"german-{de.shown(radio).lower()}")


if __name__ == "__main__":
    step.main("german", body)

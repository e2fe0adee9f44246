"""Help > About, as a user reaches it: the menu item opens the About window
over the main window, which names the program and its version, links the
project's page and shows the licence (GPL, version 2 or later) on
request; Close takes it away. Asked for twice, it is one window."""

import subprocess

from vte2e import a11y, step, wait
from vte2e.dialogs import wait_closed, window, windows
from vte2e.mainwindow import MainWindow

TITLE = "About Vantor Scanner"


def open_about(main):
    a11y.click(main.menu_item("Help"))
    item = main.menu_item("Help", "About")
    wait.until(lambda: a11y.showing(item), 5, "the Help menu to open")
    a11y.click(item)


def body(s):
    program = s.program().start()
    main = MainWindow(program)
    open_about(main)
    about = window(program.app, TITLE)
    ws = s.ws
    ws.shot("about")
    # The version the program itself says: "VantorGUI_Unix 2.1".
    version = subprocess.run([ws.program, "--version"], stdout=subprocess.PIPE, text=True,
                             timeout=60, check=True).stdout.split()[-1]
    shown = [n.name for n in a11y.walk(about) if a11y.role(n) == "label"]
    assert any(t.startswith("Vantor Scanner") and version in t.split() for t in shown), \
        f"no name and version {version} among {shown}"
    assert "The project's page" in [n.name for n in a11y.walk(about)], \
        f"no link to the project's page among {[n.name for n in a11y.walk(about)]}"

    a11y.click(a11y.find(about, "push button", "License"))
    licence = window(program.app, "License")
    text = " ".join(a11y.text(n) for n in a11y.walk(licence) if a11y.role(n) == "text")
    assert "GNU General Public License" in text and "version 2" in text, text
    ws.shot("licence")
    a11y.click(a11y.find(licence, "push button", "Close"))
    wait_closed(program.app, "License")

    # Asked for again while it is open: the same window, not a second.
    open_about(main)
    wait.until(lambda: len([w for w in windows(program.app, TITLE) if a11y.showing(w)]) == 1, 5,
               "one About window")
    a11y.click(a11y.find(about, "push button", "Close"))
    wait_closed(program.app, TITLE)


if __name__ == "__main__":
    step.main("about", body)

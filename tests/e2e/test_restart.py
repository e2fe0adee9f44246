"""Closing the main window saves what was changed in the session, and the
next start shows it again: the subdirectories box, the check mode, values
of the options dialog, and the ticks of the target list."""

import os

from vte2e import a11y, step, wait
from vte2e.dialogs import Dialog, wait_closed, window
from vte2e.mainwindow import MainWindow
from vte2e.settings import Settings


def open_options(program, main):
    a11y.click(main.button("Options"))
    return Dialog(program.app, window(program.app, "Options"))


def close(program, dialog):
    a11y.click(dialog.button("Close", anywhere=True))
    wait_closed(program.app, "Options")


def body(s):
    ws = s.ws
    ini = os.path.join(ws.home, ".vantor", "vantor.ini")

    program = s.program().start()
    main = MainWindow(program)
    wait.until(lambda: os.path.isfile(ini), 10, "the settings file of the first start")
    first = Settings.read(ini)
    assert first.word("Scanner", "ScanSubDirectories") == "Yes"
    assert first.word("GUI", "GUI_CheckMode") == "Full"

    subdirs = main.check_box("Scan subdirectories")
    a11y.click(subdirs)
    wait.until(lambda: not a11y.checked(subdirs), 5, "Scan subdirectories unticked")
    fast = main.menu_item("Settings", "Fast check")
    a11y.click(fast)
    wait.until(lambda: a11y.checked(fast), 5, "Fast check chosen")
    untick = main.targets()[0].name
    main.tick_targets({t.name for t in main.targets()} - {untick})

    options = open_options(program, main)
    options.page("Actions")
    options.choose("Infected objects:", "Delete")
    options.page("General")
    options.set_check("Clear the statistics", True)
    assert a11y.checked(options.check_box("Save the settings"))
    a11y.click(options.button("Apply", anywhere=True))
    close(program, options)
    ws.shot("changed")

    # Apply changes the settings in force, not the file: that is the exit's.
    assert Settings.read(ini).sections == first.sections, "the settings file changed before the exit"
    status = program.close_window()
    assert status == 0, f"the program ended with status {status}"

    saved = Settings.read(ini)
    got = {
        "ScanSubDirectories": saved.word("Scanner", "ScanSubDirectories"),
        "GUI_CheckMode": saved.word("GUI", "GUI_CheckMode"),
        "HeuristicAnalysis": saved.word("Scanner", "HeuristicAnalysis"),
        "InfectedFiles": saved.word("Scanner", "InfectedFiles"),
        "GUI_AutoClearStatisticAtExit": saved.word("GUI", "GUI_AutoClearStatisticAtExit"),
    }
    assert got == {
        "ScanSubDirectories": "No",
        "GUI_CheckMode": "Fast",
        "HeuristicAnalysis": "No",  # the Fast preset
        "InfectedFiles": "Delete",
        "GUI_AutoClearStatisticAtExit": "Yes",
    }, got

    # --- the next start shows the changes ------------------------------------
    program = s.program().start()
    main = MainWindow(program)
    assert not a11y.checked(main.check_box("Scan subdirectories")), \
        "Scan subdirectories is ticked again after the restart"
    targets = main.targets()
    assert [t.name for t in targets if not t.ticked] == [untick], \
        f"the target list did not keep the last session's ticks: {[(t.name, t.ticked) for t in targets]}"
    options = open_options(program, main)
    options.page("Check mode")
    assert a11y.checked(options.radio("Fast")), "the check mode page does not show Fast"
    options.page("Actions")
    assert options.combo("Infected objects:").name == "Delete"
    options.page("General")
    assert a11y.checked(options.check_box("Clear the statistics"))
    ws.shot("restarted-options")
    close(program, options)
    settings_menu = main.menu_item("Settings")
    a11y.click(settings_menu)
    fast = main.menu_item("Settings", "Fast check")
    wait.until(lambda: a11y.checked(fast), 5, "the menu to show Fast check")
    ws.shot("restarted-menu")
    a11y.press_key(a11y.ESCAPE)
    wait.until(lambda: not a11y.showing(fast), 5, "the Settings menu to close")


if __name__ == "__main__":
    step.main("restart", body)

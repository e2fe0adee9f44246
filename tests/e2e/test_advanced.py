"""The advanced options dialog reaches the scanner: a value changed on
each of its pages and applied is in the configuration of the next scan."""

from vte2e import a11y, records, step, wait
from vte2e.dialogs import Dialog, enter_text, wait_closed, window
from vte2e.mainwindow import MainWindow
from vte2e.settings import Settings

FOLDER = "e2e_advanced"


def body(s):
    ws = s.ws
    ws.folder(FOLDER, ["infected/plain-virus.exe"])
    program = s.program().start()
    main = MainWindow(program)
    scanner = records.Log(ws.logs, "scanner")
    main.tick_targets({FOLDER})

    # The advanced options belong to the Advanced check mode.
    options_item = main.menu_item("Settings", "Advanced options…")
    advanced_item = main.menu_item("Settings", "Advanced check")
    a11y.click(advanced_item)
    wait.until(lambda: a11y.checked(advanced_item) and a11y.sensitive(options_item), 5,
               "the Advanced check mode with its options item")
    a11y.click(options_item)
    dialog = Dialog(program.app, window(program.app, "Advanced options"))

    dialog.page("Paths")
    kept_bases = [b for b in dialog.rows("Virus bases") if not b.endswith(".VDB")]
    dropped = [b for b in dialog.rows("Virus bases") if b.endswith(".VDB")]
    assert len(dropped) == 1 and kept_bases, dialog.rows("Virus bases")
    dialog.select_row("Virus bases", dropped[0])
    a11y.click(dialog.button("Remove"))
    wait.until(lambda: dialog.rows("Virus bases") == kept_bases, 5, "the base mask to leave the list")
    ws.shot("advanced-paths")

    dialog.page("Scanned files")
    dialog.pick_radio("Files of the types listed below")
    wait.until(lambda: a11y.sensitive(dialog.table("File types")), 5,
               "the file types list to open for editing")
    dialog.set_check("Look inside e-mail files", False)
    types = dialog.rows("File types")
    a11y.click(dialog.button("Add"))
    enter_text(program.app, "TX?")
    wait.until(lambda: dialog.rows("File types") == types + ["TX?"], 5, "the new file type in the list")
    ws.shot("advanced-files")

    dialog.page("Logging")
    dialog.pick_radio("Write to the system log")
    wait.until(lambda: a11y.sensitive(dialog.combo("Facility:")), 5, "the system log controls")
    dialog.choose("Facility:", "Local3")
    dialog.choose("Priority:", "Warning")
    dialog.set_check("Limit the log to", False)
    dialog.choose("Log level:", "Debug")
    ws.shot("advanced-logging")

    dialog.page("Archives")
    dialog.set_check("Delete an archive that holds an infected file", True)
    nesting = dialog.spin("Deepest nesting:")
    nesting.queryValue().currentValue = 3
    wait.until(lambda: a11y.text(nesting) == "3", 5, "the nesting limit to read 3")
    ws.shot("advanced-archives")

    dialog.page("Other")
    dialog.set_check("Use the heuristic analyser", False)
    dialog.pick_radio("Low")
    ws.shot("advanced-other")

    a11y.click(dialog.button("Apply", anywhere=True))
    a11y.click(dialog.button("Close", anywhere=True))
    wait_closed(program.app, "Advanced options")

    main.scan()
    runs = scanner.wait_count(1, 10)
    conf = Settings.read(runs[-1]["ini_copy"])
    got = {
        "VirusBase": conf.strings("Scanner", "VirusBase"),
        "ScanFiles": conf.word("Scanner", "ScanFiles"),
        "FilesTypes": conf.word("Scanner", "FilesTypes"),
        "CheckEMailFiles": conf.word("Scanner", "CheckEMailFiles"),
        "LogFileName": conf.string("Scanner", "LogFileName"),
        "SyslogFacility": conf.string("Scanner", "SyslogFacility"),
        "SyslogPriority": conf.string("Scanner", "SyslogPriority"),
        "LimitLog": conf.word("Scanner", "LimitLog"),
        "UD_LogLevel": conf.word("Updater", "LogLevel"),
        "EnableDeleteArchiveAction": conf.word("Scanner", "EnableDeleteArchiveAction"),
        "MaxArchiveLevel": conf.word("Scanner", "MaxArchiveLevel"),
        "HeuristicAnalysis": conf.word("Scanner", "HeuristicAnalysis"),
        "ScanPriority": conf.word("Scanner", "ScanPriority"),
        "GUI_CheckMode": conf.word("GUI", "GUI_CheckMode"),
    }
    assert got == {
        "VirusBase": kept_bases,
        "ScanFiles": "ByType",
        "FilesTypes": ", ".join(types + ["TX?"]),
        "CheckEMailFiles": "No",
        "LogFileName": "syslog",
        "SyslogFacility": "Local3",
        "SyslogPriority": "Warning",
        "LimitLog": "No",
        "UD_LogLevel": "Debug",
        "EnableDeleteArchiveAction": "Yes",
        "MaxArchiveLevel": "3",
        "HeuristicAnalysis": "No",
        "ScanPriority": "-10",
        "GUI_CheckMode": "Advanced",
    }, got
    # The scan still found its virus through the remaining base mask.
    wait.equal(lambda: [r.name for r in main.results()], [f"{FOLDER}/plain-virus.exe"], 10,
               "the finding of the scan")


if __name__ == "__main__":
    step.main("advanced", body)

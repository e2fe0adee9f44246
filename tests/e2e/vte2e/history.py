"""The history and the schedule as their user meets them: the Schedule
dialog, the History window with its runs and a run's findings, the save
chooser of an export; and the schedule as systemd is given it (the unit's
command line, read as systemd reads it)."""

import os

import pyatspi

from . import a11y, wait
from .dialogs import Dialog, choose_file, wait_closed, window

SCHEDULE_TITLE = "Scheduled Scans"
HISTORY_TITLE = "Scan History"
FOLDER_CHOOSER = "Choose a Folder to Scan"
SERVICE = "vantorgui-scheduled-scan.service"
TIMER = "vantorgui-scheduled-scan.timer"


class ScheduleDialog(Dialog):
    def __init__(self, app):
        super().__init__(app, window(app, SCHEDULE_TITLE))

    def spin_named(self, name):
        return a11y.find(self.dialog, "spin button", name)

    def set_time(self, hour, minute):
        for name, value in (("Hour", hour), ("Minute", minute)):
            spin = self.spin_named(name)
            spin.queryValue().currentValue = float(value)
            wait.until(lambda spin=spin, value=value: spin.queryValue().currentValue == value, 5,
                       f"{name} to read {value}")

    def folders(self):
        return self.rows("Folders to scan")

    def add_folder(self, path):
        a11y.click(self.button("Add"))
        choose_file(self.app, path, FOLDER_CHOOSER)
        wait.until(lambda: path in self.folders(), 5, f"{path!r} in the folders to scan")

    def label(self, name):
        return a11y.text(a11y.find(self.dialog, "label", name))

    def apply(self, expected, timeout=60.0):
        """Presses Apply and waits for the message that it is done."""
        a11y.click(self.button("Apply"))
        return wait.until(lambda: self.label("Schedule message") == expected and self.label(
            "Schedule message"), timeout, f"the schedule message {expected!r}")

    def close(self):
        a11y.click(self.button("Close"))
        wait_closed(self.app, SCHEDULE_TITLE)


class HistoryWindow(Dialog):
    def __init__(self, app):
        super().__init__(app, window(app, HISTORY_TITLE))

    def runs(self):
        """The run list's rows: one list of column texts a row."""
        table = self.table("Runs")
        kids = a11y.children(table)
        columns = sum(1 for c in kids if a11y.role(c) == "table column header")
        cells = [c.name for c in kids if a11y.role(c) == "table cell"]
        return [cells[i:i + columns] for i in range(0, len(cells), columns)]

    def select_run(self, index):
        table = self.table("Runs")
        grid = table.queryTable()
        if not grid.addRowSelection(index):
            raise AssertionError(f"run {index} cannot be selected")
        wait.until(lambda: grid.isRowSelected(index), 5, f"run {index} selected")

    def findings(self):
        """The findings shown, (name, status) a row, nested rows included."""
        table = a11y.find(self.dialog, "tree table", "Findings of the run")
        kids = a11y.children(table)
        columns = sum(1 for c in kids if a11y.role(c) == "table column header")
        cells = [c.name for c in kids if a11y.role(c) == "table cell"]
        return [tuple(cells[i:i + columns]) for i in range(0, len(cells), columns)]

    def message(self):
        return a11y.text(a11y.find(self.dialog, "label", "History message"))

    def export(self, path):
        """Exports the run selected to `path` through the save chooser."""
        a11y.click(self.button("Export…"))
        chooser = window(self.app, "Save File")
        entry = a11y.find(chooser, "text", where=lambda n: a11y.showing(n)
                          and a11y.has(n, pyatspi.STATE_EDITABLE))
        a11y.set_text(entry, path)
        wait.until(lambda: a11y.text(entry) == path, 5, f"the chooser's name to read {path!r}")
        a11y.click(a11y.find(chooser, "push button", "Save"))
        wait_closed(self.app, "Save File")

    def close(self):
        a11y.click(self.button("Close"))
        wait_closed(self.app, HISTORY_TITLE)


def unit_folder(home):
    return os.path.join(home, ".config", "systemd", "user")


def exec_start(home):
    """The command line of the scheduled scan's service, as systemd splits
    and unquotes ExecStart= (the forms the program writes: words in double
    quotes with C escapes, "%%" for "%" and "$$" for "$")."""
    with open(os.path.join(unit_folder(home), SERVICE), encoding="utf-8") as f:
        line = next(l for l in f.read().splitlines() if l.startswith("ExecStart="))
    text = line[len("ExecStart="):]
    words, i = [], 0
    while i < len(text):
        if text[i] == " ":
            i += 1
            continue
        if text[i] != '"':
            raise AssertionError(f"ExecStart= word not in quotes at {text[i:]!r}")
        i += 1
        word = bytearray()
        while text[i] != '"':
            c = text[i]
            if c == "\\":
                nxt = text[i + 1]
                if nxt == "x":
                    word.append(int(text[i + 2:i + 4], 16))
                    i += 4
                    continue
                word += {"\\": b"\\", '"': b'"', "n": b"\n", "t": b"\t"}[nxt]
                i += 2
                continue
            if c in "%$" and text[i + 1] == c:
                word += c.encode()
                i += 2
                continue
            word += c.encode()
            i += 1
        words.append(bytes(word))
        i += 1
    return [os.fsdecode(w) for w in words]

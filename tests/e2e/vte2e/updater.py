"""The updater window as its user reads it once the updater has ended: a
title (finished, failed, stopped), what came of the run, and the last
lines of the updater's log; and the information page of the options
dialog, which shows the last update and the record count."""

import os
import re
import time

from . import a11y, wait
from .dialogs import Dialog, wait_closed, window
from .settings import Settings

TITLE = "Updater"
ENDINGS = ("Update finished", "Update failed", "Update stopped")


class Result:
    def __init__(self, title, details, log_heading, log_lines):
        self.title = title
        self.details = details
        self.log_heading = log_heading
        self.log_lines = log_lines

    def __repr__(self):
        return (f"Result(title={self.title!r}, details={self.details!r}, "
                f"log_heading={self.log_heading!r}, log_lines={self.log_lines!r})")


class UpdaterWindow(Dialog):
    def __init__(self, app, timeout=10.0):
        super().__init__(app, window(app, TITLE, timeout))

    def _shown_labels(self):
        return [n for n in a11y.find_all(self.dialog, "label") if a11y.showing(n)]

    def result(self):
        """What the window tells of the run, or None while it runs. The
        labels come in the window's order: title, what came of the run,
        what the log lines are."""
        texts = [a11y.text(n) for n in self._shown_labels()]
        titles = [i for i, t in enumerate(texts) if t in ENDINGS]
        if not titles:
            return None
        rest = texts[titles[0] + 1:]
        views = [v for v in a11y.find_all(self.dialog, "text", "Updater log") if a11y.showing(v)]
        lines = a11y.text(views[0]).split("\n") if views else []
        return Result(texts[titles[0]], rest[0] if rest else "", rest[1] if len(rest) > 1 else "",
                      lines)

    def wait_result(self, timeout):
        return wait.until(self.result, timeout, "the updater window to tell the result")

    def stays_open(self, seconds):
        """Fails if the window goes within `seconds`: it is to wait for the user."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            assert a11y.showing(self.dialog), "the updater window closed by itself"
            time.sleep(0.2)


def information_page(app, main):
    """Opens the options dialog on its information page; returns the
    dialog and the texts of "Last update" and "Virus records"."""
    a11y.click(main.button("Options"))
    options = Dialog(app, window(app, "Options"))
    page = options.page("Information")
    last = a11y.text(a11y.find(page, "label", "Last update"))
    records = a11y.text(a11y.find(page, "label", "Virus records"))
    return options, last, records


def signature_records(folder):
    """The signatures of the stand-in's bases in `folder`, counted as the
    stand-in counts them: one a line that is neither empty nor a comment."""
    count = 0
    for name in sorted(os.listdir(folder)):
        if not name.lower().endswith(".vdb"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            count += sum(1 for line in f if line.strip() and not line.lstrip().startswith("#"))
    return count


def minute():
    """The settings' form of the time now: local date and time to the minute."""
    return time.strftime("%Y-%m-%d %H:%M")


def last_update(ini):
    """LastUpdate and TotalVirusRecord as the settings file `ini` holds them."""
    saved = Settings.read(ini)
    return saved.string("Scanner", "LastUpdate"), saved.word("Scanner", "TotalVirusRecord")


def check_update_noted(ws, program, main, ini, before, after, count):
    """After a successful run between the minutes `before` and `after`: its
    time is LastUpdate, `count` is TotalVirusRecord, and the options
    dialog's information page shows both when it is opened. Returns
    LastUpdate."""
    when, saved_count = last_update(ini)
    assert re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d", when) and before <= when <= after, \
        f"LastUpdate is {when!r}, the update ran between {before} and {after}"
    assert saved_count == str(count), f"TotalVirusRecord is {saved_count}, the bases hold {count}"
    options, shown_when, shown_count = information_page(program.app, main)
    ws.shot("information-page")
    assert (shown_when, shown_count) == (when, str(count)), (shown_when, shown_count)
    a11y.click(options.button("Close", anywhere=True))
    wait_closed(program.app, "Options")
    return when

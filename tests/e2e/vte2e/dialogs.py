"""The program's other windows as a user works them: the options and
advanced options dialogs with their notebook pages, the file chooser, the
text dialog and the updater window."""

import pyatspi

from . import a11y, wait


def windows(app, name):
    """The program's top-level windows titled `name`."""
    return [w for w in a11y.children(app) if w.name == name]


def window(app, name, timeout=10.0):
    """The program's one shown top-level window titled `name`, waiting for it."""

    def shown():
        found = [w for w in windows(app, name) if a11y.showing(w)]
        if len(found) > 1:
            raise AssertionError(f"{len(found)} windows titled {name!r} are open")
        return found[0] if found else None

    return wait.until(shown, timeout, f"the window {name!r}")


def wait_closed(app, name, timeout=10.0):
    wait.until(lambda: not [w for w in windows(app, name) if a11y.showing(w)], timeout,
               f"the window {name!r} to close")


class Dialog:
    """A window of the program other than the main window. Where it has a
    notebook, widgets are looked up on the page brought to the front last
    (page()), else in the whole window; either way by the label they show."""

    def __init__(self, app, dialog):
        self.app = app
        self.dialog = dialog
        self.current = None

    def page(self, title):
        """Brings the page tab `title` to the front; returns the tab."""
        tabs = a11y.find(self.dialog, "page tab list")
        names = [t.name for t in a11y.children(tabs)]
        if title not in names:
            raise AssertionError(f"no page {title!r}; the pages are {names}")
        index = names.index(title)
        a11y.select_child(tabs, index)
        tab = a11y.children(tabs)[index]
        wait.until(lambda: tabs.querySelection().isChildSelected(index)
                   and all(a11y.showing(c) for c in a11y.children(tab)), 5, f"page {title!r} in front")
        self.current = tab
        return tab

    def _on_page(self):
        return self.current if self.current is not None else self.dialog

    def button(self, name, anywhere=False):
        return a11y.find(self.dialog if anywhere else self._on_page(), "push button", name)

    def check_box(self, name):
        return a11y.find(self._on_page(), "check box", name)

    def radio(self, name):
        return a11y.find(self._on_page(), "radio button", name)

    def entry(self, label):
        return a11y.labelled(self._on_page(), "text", label)

    def spin(self, label):
        return a11y.labelled(self._on_page(), "spin button", label)

    def combo(self, label):
        return a11y.labelled(self._on_page(), "combo box", label)

    def table(self, name):
        return a11y.find(self._on_page(), "table", name)

    # --- acting -------------------------------------------------------------
    def set_check(self, name, value):
        box = self.check_box(name)
        if a11y.checked(box) != value:
            a11y.click(box)
        wait.until(lambda: a11y.checked(box) == value, 5, f"{name!r} {'ticked' if value else 'unticked'}")

    def pick_radio(self, name):
        button = self.radio(name)
        a11y.click(button)
        wait.until(lambda: a11y.checked(button), 5, f"{name!r} chosen")

    def choose(self, label, item):
        """Chooses the entry `item` in the combo box labelled `label`."""
        combo = self.combo(label)
        menu = a11y.find(combo, "menu")
        items = [m.name for m in a11y.children(menu)]
        if item not in items:
            raise AssertionError(f"{label!r} offers {items}, not {item!r}")
        a11y.select_child(combo, items.index(item))
        wait.until(lambda: combo.name == item, 5, f"{label!r} to show {item!r}")

    def rows(self, name):
        return [c.name for c in a11y.children(self.table(name)) if a11y.role(c) == "table cell"]

    def select_row(self, table_name, text):
        """Selects the row showing `text` in a one-column list, as clicking it does."""
        table = self.table(table_name)
        cells = [c for c in a11y.children(table) if a11y.role(c) == "table cell"]
        names = [c.name for c in cells]
        if text not in names:
            raise AssertionError(f"{table_name!r} shows {names}, not {text!r}")
        a11y.select_child(table, a11y.children(table).index(cells[names.index(text)]))
        cell = cells[names.index(text)]
        wait.until(lambda: a11y.has(cell, pyatspi.STATE_SELECTED), 5, f"{text!r} selected")


def choose_file(app, path, title="Open File"):
    """Answers the file chooser that is open: types `path` as its location
    and presses Open; waits until the chooser has gone."""
    chooser = window(app, title)
    typing = a11y.find(chooser, "toggle button", "Type a file name")
    if not a11y.checked(typing):
        a11y.click(typing)
    entry = a11y.find(chooser, "text", where=a11y.showing)
    a11y.set_text(entry, path)
    wait.until(lambda: a11y.text(entry) == path, 5, f"the chooser's location to read {path!r}")
    a11y.click(a11y.find(chooser, "push button", "Open"))
    wait_closed(app, title)


def enter_text(app, text, title="Enter Text"):
    """Answers the text dialog that is open: types `text`, presses Apply."""
    dialog = Dialog(app, window(app, title))
    entry = dialog.entry("Text:")
    a11y.set_text(entry, text)
    wait.until(lambda: a11y.text(entry) == text, 5, f"the text dialog to read {text!r}")
    a11y.click(dialog.button("Apply"))
    wait_closed(app, title)

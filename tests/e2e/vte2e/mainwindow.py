"""The main window as its user sees it: the scan targets with their check
boxes, the Start/Stop controls, the findings tree and its buttons, the
menus and the toolbar."""

import re
import time
from dataclasses import dataclass, field

import pyatspi

from . import a11y, wait


@dataclass
class Row:
    """One row of a list or tree: what it shows and how to tick it."""

    name: str
    status: str
    ticked: bool
    level: int
    parent: int  # index of the parent row, -1 for a top-level row
    toggle: object = field(repr=False, default=None)
    index: int = 0
    cell: object = field(repr=False, default=None)  # its first cell in the view
    parent_cell: object = field(repr=False, default=None)  # its parent's first cell


def _table_rows(table, with_status):
    """The rows of a GTK tree view. GAIL exposes the column headers, then
    one cell per row and column, rows inside collapsed containers too (its
    Table interface counts only the rows on screen, so it is not used).
    The first column is a cell of three parts (check box, icon, text); a
    tree also carries a status column. The nesting comes from the "node
    child of" relation, which names the tree itself for a top-level row.
    Rows are given in the program's order: parents before their children,
    siblings in the order they were added."""
    cells = a11y.children(table)
    columns = sum(1 for c in cells if a11y.role(c) == "table column header")
    body = [c for c in cells if a11y.role(c) == "table cell"]
    rows = []
    for start in range(0, len(body) - columns + 1, columns):
        cell = body[start]
        parts = a11y.children(cell)
        toggle = parts[0] if parts and "toggle" in a11y.action_names(parts[0]) else None
        name = parts[-1].name if parts else cell.name
        status = body[start + 1].name if with_status and columns > 1 else ""
        parent_cell = None
        for relation in cell.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_NODE_CHILD_OF:
                target = relation.getTarget(0)
                if target is not None and a11y.role(target) == "table cell":
                    parent_cell = target
        row = Row(name=name, status=status, ticked=toggle is not None and a11y.checked(toggle),
                  level=0, parent=-1, toggle=toggle, index=len(rows),
                  cell=cell, parent_cell=parent_cell)
        rows.append(row)

    ordered = []

    def add(parent_row, parent_cell):
        # The accessible objects of one cell are one object on our side, so
        # identity tells which row a relation names.
        for row in rows:
            if row.parent_cell is parent_cell:
                row.level = 0 if parent_row is None else parent_row.level + 1
                row.parent = -1 if parent_row is None else parent_row.index
                row.index = len(ordered)
                ordered.append(row)
                add(row, row.cell)

    # Indexes are renumbered in the order rows are placed, so a parent's
    # index is known before its children are placed.
    for row in rows:
        row.index = -1
    add(None, None)
    return ordered


def _untranslated(msgid):
    return msgid.replace("_", "", 1)


class MainWindow:
    """`tr` gives the text shown for a message of the program (identity in
    English; a catalogue for another language)."""

    def __init__(self, program, tr=_untranslated):
        self.program = program
        self.app = program.app
        self.frame = program.window
        self.tr = tr
        self.start_label = tr("Start")
        self.stop_label = tr("Stop")

    # --- finding ------------------------------------------------------------
    def start_button(self):
        """The big Start/Stop toggle beside the target list (not the toolbar's)."""
        return a11y.find(self.frame, "toggle button",
                         where=lambda n: not a11y.inside(n, "tool bar"))

    def toolbar_start(self):
        return a11y.find(self.frame, "toggle button", where=lambda n: a11y.inside(n, "tool bar"))

    def targets_table(self):
        return a11y.find(self.frame, "table", self.tr("Scan targets"))

    def results_tree(self):
        return a11y.find(self.frame, "tree table", self.tr("Scan results"))

    def progress_bar(self):
        return a11y.find(self.frame, "progress bar", self.tr("Scan progress"))

    def button(self, name):
        return a11y.find(self.frame, "push button", name)

    def check_box(self, name):
        return a11y.find(self.frame, "check box", name)

    def status_bar(self):
        return a11y.find(self.frame, "status bar", self.tr("Status"))

    def menu_item(self, *path):
        """The menu item at `path` in the menu bar, e.g. ("Settings", "Fast check")."""
        node = a11y.find(self.frame, "menu bar")
        for label in path:
            node = a11y.find(node, where=lambda n, label=label: n.name == label and
                             a11y.role(n) in ("menu item", "radio menu item", "check menu item"))
        return node

    # --- reading ------------------------------------------------------------
    def targets(self):
        return _table_rows(self.targets_table(), with_status=False)

    def results(self):
        return _table_rows(self.results_tree(), with_status=True)

    def status_text(self):
        return a11y.text(self.status_bar())

    def run_end(self, head):
        """The counts of the line that the end of a run left in the status
        bar, which must begin with `head` ("Scan finished" and so on):
        (objects checked, detections, not checked)."""
        wait.until(lambda: self.status_text().startswith(self.tr(head) + ":"), 10,
                   f"the status bar to tell {head!r}")
        text = self.status_text()
        numbers = [int(n) for n in re.findall(r"\d+", text[len(self.tr(head)):])]
        if len(numbers) != 5 or not re.search(r" \d+:\d\d\.$", text):
            raise AssertionError(f"the end of the run reads {text!r}")
        return tuple(numbers[:3])

    def scanning(self):
        return self.start_button().name != self.start_label

    # --- acting -------------------------------------------------------------
    def set_ticks(self, read, wanted, what):
        """Ticks the rows of `read()` for which `wanted(row)` holds and
        unticks the others. Each round toggles, from a fresh read, the rows
        still wrong whose check box is live, and waits for those to show the
        change before it reads again: a toggle is carried out by the program
        a moment later, and toggling a row twice would undo it. A check box
        the accessibility layer dropped in between is toggled in the next
        round from the row's new cell."""
        deadline = time.monotonic() + 30

        def state():
            return {(r.index, r.name): r.ticked for r in read() if r.toggle is not None}

        while True:
            # Every row of both lists has a check box: a row read without
            # one was read from a dropped cell, and its state is not known.
            wrong = [r for r in read() if r.toggle is None or r.ticked != wanted(r)]
            if not wrong:
                return
            if time.monotonic() >= deadline:
                raise wait.Timeout(f"waited 30 s for {what}: still wrong {[r.name for r in wrong]}")
            toggled = {(r.index, r.name): not r.ticked for r in wrong
                       if r.toggle is not None and a11y.try_toggle(r.toggle)}
            if not toggled:
                time.sleep(0.05)
                continue
            try:
                wait.until(lambda: all(state().get(key) == ticked
                                       for key, ticked in toggled.items()), 10, what)
            except wait.Timeout:
                pass  # a toggle lost with its cell: the next round reads the row again

    def tick_targets(self, wanted):
        """Ticks exactly the targets named in `wanted`, unticks the others."""
        self.set_ticks(self.targets, lambda r: r.name in wanted,
                       f"only {sorted(wanted)} ticked in the target list")

    def tick_results(self, names):
        """Ticks the top-level findings named in `names` (and nothing else
        changes)."""
        rows = {r.name for r in self.results() if r.level == 0}
        missing = [n for n in names if n not in rows]
        if missing:
            raise AssertionError(f"no finding rows {missing}; the tree shows {sorted(rows)}")
        self.set_ticks(lambda: [r for r in self.results() if r.level == 0 and r.name in names],
                       lambda r: True, f"{names} ticked in the findings")

    def press_start(self):
        a11y.click(self.start_button())

    def wait_scan_started(self, timeout=15.0):
        wait.until(lambda: self.start_button().name == self.stop_label, timeout,
                   f"the Start button to read {self.stop_label!r}")

    def wait_scan_ended(self, timeout=60.0):
        """Until the button reads Start again and can be pressed: the
        program has reaped the scanner and restored its controls."""
        wait.until(lambda: (self.start_button().name == self.start_label
                            and a11y.sensitive(self.start_button())
                            and not a11y.has(self.start_button(), pyatspi.STATE_CHECKED)),
                   timeout, f"the scan to end (button {self.start_label!r}, sensitive, raised)")

    def scan(self, timeout=60.0):
        """Presses Start and waits until the scan has ended by itself."""
        self.press_start()
        self.wait_scan_started()
        self.wait_scan_ended(timeout)

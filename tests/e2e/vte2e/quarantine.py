"""The quarantine as its user meets it: the question "Delete files" asks,
and the Quarantine window with its list, its buttons and its total."""

from . import a11y, wait
from .dialogs import Dialog, wait_closed, window

DELETE_TITLE = "Delete files"
TITLE = "Quarantine"
LIST = "Quarantined files"


def answer_delete_question(app, answer):
    """Answers the question that "Delete files" asks with the button
    `answer` ("Quarantine", "Delete permanently" or "Cancel"); returns the
    texts the question showed."""
    question = window(app, DELETE_TITLE)
    texts = [a11y.text(n) for n in a11y.find_all(question, "label") if a11y.text(n)]
    a11y.click(a11y.find(question, "push button", answer))
    wait_closed(app, DELETE_TITLE)
    return texts


class QuarantineWindow(Dialog):
    def __init__(self, app):
        super().__init__(app, window(app, TITLE))

    def places(self):
        """The original places the list shows, in its order."""
        table = self.table(LIST)
        cells = [c for c in a11y.children(table) if a11y.role(c) == "table cell"]
        columns = sum(1 for c in a11y.children(table) if a11y.role(c) == "table column header")
        return [cells[i].name for i in range(0, len(cells), columns)]

    def select(self, place):
        """Selects the row of `place` as clicking it would. GAIL offers the
        Selection interface of a list only for one column; a table's rows
        are selected through its Table interface."""
        table = self.table(LIST)
        kids = a11y.children(table)
        cells = [c for c in kids if a11y.role(c) == "table cell" and c.name == place]
        if not cells:
            raise AssertionError(f"the quarantine lists no {place!r}: {self.places()}")
        grid = table.queryTable()
        row = grid.getRowAtIndex(kids.index(cells[0]))
        if not grid.addRowSelection(row):
            raise AssertionError(f"the row of {place!r} cannot be selected")
        wait.until(lambda: grid.isRowSelected(row), 5, f"the row of {place!r} selected")

    def total(self):
        return a11y.text(a11y.find(self.dialog, "label", "Quarantine total"))

    def message(self):
        return a11y.text(a11y.find(self.dialog, "label", "Quarantine message"))

    def close(self):
        a11y.click(self.button("Close"))
        wait_closed(self.app, TITLE)

    def wait_places(self, places, timeout=10.0):
        return wait.equal(self.places, places, timeout, "the places the quarantine lists")

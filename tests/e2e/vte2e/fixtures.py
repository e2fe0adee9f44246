"""The scan folders the tests build from the sample tree, and what the
stand-in scanner reports about them.

Folder names must not contain a phrase of the scanner's report ("archive",
"Ok", ...): the program classifies a report line by the first phrase it
contains anywhere, the path included.
"""

# A folder with findings of several kinds (each gets a row), a clean file,
# and an archive whose infected member lies two containers deep.
FINDINGS = (
    "infected/plain-virus.exe",
    "infected/stubborn.com",
    "infected/heuristic.sh",
    "infected/adware.html",
    "infected/dialer.exe",
    "infected/variant.doc",
    ("archives/nested.zip", "nested.zip"),
    ("docs/notes.txt", "notes.txt"),
)


def findings_tree(folder):
    """The rows the findings tree shows after scanning FINDINGS in
    `folder`: (name, status, children) in the nesting the report gives."""
    return {
        (f"{folder}/plain-virus.exe", "infected with Vt.Test.Plain", ()),
        (f"{folder}/stubborn.com", "infected with Vt.Test.Stubborn", ()),
        (f"{folder}/heuristic.sh", "probably infected with Vt.Test.Heur", ()),
        (f"{folder}/adware.html", "contains an advertising software Vt.Test.Banner", ()),
        (f"{folder}/dialer.exe", "contains a dialer program Vt.Test.Dialer", ()),
        (f"{folder}/variant.doc", "infected with modification of Vt.Test.Variant", ()),
        (f"{folder}/nested.zip", "archive ZIP", (
            ("inner.tar.gz", "archive TAR.GZ", (
                ("evil.exe", "infected with Vt.Test.Plain", ()),
            )),
        )),
    }


def show_tree(tree, depth=0):
    """A nested set of findings_tree as indented lines, for failure messages."""
    if tree is None:
        return "nothing"
    lines = []
    for name, status, children in sorted(tree):
        lines.append(f"{'  ' * depth}{name} | {status}")
        lines.extend(show_tree(children, depth + 1).splitlines())
    text = "\n".join(lines)
    return "\n" + text if depth == 0 else text


def as_tree(rows):
    """The rows of MainWindow.results() as the nested set of findings_tree."""

    def subtree(parent):
        return tuple((r.name, r.status, subtree(r.index)) for r in rows if r.parent == parent)

    return set(subtree(-1))

"""Finding and working widgets through AT-SPI, as a person finds them on
screen: by role and by the name they show, never by an internal id.

GAIL performs actions from an idle callback of the program, so every
action returns before its effect is visible; callers wait for the effect
with vte2e.wait.until.
"""

import pyatspi

from . import wait

# States worth showing in a dump: what a reader of a failure needs to see.
_DUMP_STATES = (
    ("checked", pyatspi.STATE_CHECKED),
    ("insensitive", None),
    ("hidden", None),
    ("selected", pyatspi.STATE_SELECTED),
    ("expanded", pyatspi.STATE_EXPANDED),
    ("expandable", pyatspi.STATE_EXPANDABLE),
    ("focused", pyatspi.STATE_FOCUSED),
)


def role(node):
    return node.getRoleName()


def has(node, state):
    return node.getState().contains(state)


def sensitive(node):
    return has(node, pyatspi.STATE_SENSITIVE)


def showing(node):
    return has(node, pyatspi.STATE_SHOWING)


def checked(node):
    return has(node, pyatspi.STATE_CHECKED)


def children(node):
    kids = []
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            kids.append(child)
    return kids


def walk(node, max_depth=60):
    """Depth first, the node itself included."""
    stack = [(node, 0)]
    while stack:
        current, depth = stack.pop()
        yield current
        if depth < max_depth:
            kids = children(current)
            stack.extend((kid, depth + 1) for kid in reversed(kids))


def ancestors(node):
    current = node.parent
    while current is not None:
        yield current
        if role(current) == "application":
            return
        current = current.parent


def inside(node, role_name):
    return any(role(a) == role_name for a in ancestors(node))


def find_all(root, role_name=None, name=None, where=None):
    """Every descendant of `root` (itself included) with that role, that
    name (exact) and for which `where(node)` holds."""
    found = []
    for node in walk(root):
        try:
            if role_name is not None and role(node) != role_name:
                continue
            if name is not None and node.name != name:
                continue
            if where is not None and not where(node):
                continue
        except Exception:  # noqa: BLE001 - a node that went away is no match
            continue
        found.append(node)
    return found


def find(root, role_name=None, name=None, where=None, timeout=10.0):
    """The one descendant that matches, waiting for it to appear. More than
    one match is a failure: the test would not know which one it works."""

    def one():
        nodes = find_all(root, role_name, name, where)
        if len(nodes) > 1:
            raise AssertionError(
                f"{len(nodes)} widgets match role {role_name!r} name {name!r}:\n"
                + "\n".join(describe(n) for n in nodes))
        return nodes[0] if nodes else None

    return wait.until(one, timeout, f"a {role_name or 'widget'} named {name!r}")


def action_names(node):
    try:
        actions = node.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i) for i in range(actions.nActions)]


def do(node, action):
    """Performs the named action ("click", "toggle", "activate", ...)."""
    names = action_names(node)
    if action not in names:
        raise AssertionError(f"{describe(node)} has no action {action!r} (it has {names})")
    if not node.queryAction().doAction(names.index(action)):
        raise AssertionError(f"{describe(node)} refused the action {action!r}")


def try_toggle(node):
    """Toggles a check box cell; False when the cell is no longer there to
    toggle. A tree view's cells are transient objects: the accessibility
    layer may drop one it gave out a moment ago, which then offers no
    actions, while a fresh read of the row gives a live one."""
    try:
        names = action_names(node)
        if "toggle" not in names:
            return False
        return bool(node.queryAction().doAction(names.index("toggle")))
    except Exception:  # noqa: BLE001 - an object that went away
        return False


def click(node):
    """Presses a button, a check box, a radio button or a menu item."""
    for action in ("click", "activate", "toggle"):
        if action in action_names(node):
            do(node, action)
            return
    raise AssertionError(f"{describe(node)} cannot be clicked: {action_names(node)}")


def text(node):
    """The text a widget shows: its text contents, else its name."""
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return node.name


def set_text(node, value):
    """Replaces an entry's text the way typing over it would."""
    editable = node.queryEditableText()
    if not editable.setTextContents(value):
        raise AssertionError(f"{describe(node)} refused the text {value!r}")


def press_key(keysym):
    """Presses and releases a key (an X keysym, e.g. ESCAPE) on the
    display, through the accessibility registry, as the keyboard would."""
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


ESCAPE = 0xFF1B


def select_child(node, index):
    """Selects a child through the Selection interface: a combo box entry,
    a notebook page tab."""
    if not node.querySelection().selectChild(index):
        raise AssertionError(f"{describe(node)} refused to select child {index}")


def labelled(root, role_name, label_text):
    """A widget that a label names through the "labelled by" relation,
    for entries and combo boxes that carry no name of their own."""

    def match(node):
        for relation in node.getRelationSet():
            if relation.getRelationType() != pyatspi.RELATION_LABELLED_BY:
                continue
            for i in range(relation.getNTargets()):
                if relation.getTarget(i).name == label_text:
                    return True
        return False

    return find(root, role_name, where=match)


def application(pid, timeout=20.0):
    """The accessible application of the process `pid`."""

    def lookup():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == pid:
                    return app
            except Exception:  # noqa: BLE001 - an application that just left
                continue
        return None

    return wait.until(lookup, timeout, f"the accessible application of pid {pid}")


def describe(node):
    try:
        parts = [f"[{role(node)}]", repr(node.name)]
        state = node.getState()
        flags = []
        for label, value in _DUMP_STATES:
            if label == "insensitive":
                if not state.contains(pyatspi.STATE_SENSITIVE):
                    flags.append(label)
            elif label == "hidden":
                if not state.contains(pyatspi.STATE_SHOWING):
                    flags.append(label)
            elif state.contains(value):
                flags.append(label)
        if flags:
            parts.append("{" + ",".join(flags) + "}")
        if role(node) in ("text", "label", "spin button", "password text"):
            shown = text(node)
            if shown != node.name:
                parts.append(f"text={shown!r}")
        return " ".join(parts)
    except Exception as error:  # noqa: BLE001 - a dump must not fail
        return f"<gone: {error!r}>"


def dump(node, max_depth=60):
    """The accessible tree below `node`, one widget a line, indented."""
    lines = []

    def rec(current, depth):
        lines.append("  " * depth + describe(current))
        if depth >= max_depth:
            return
        try:
            kids = children(current)
        except Exception:  # noqa: BLE001
            return
        for kid in kids:
            rec(kid, depth + 1)

    rec(node, 0)
    return "\n".join(lines)

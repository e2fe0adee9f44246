"""The program's message catalogues as their sources give them (po/*.po),
so that a test in another language knows what the window must show
without restating the translations."""

import ast
import os
import re

SOURCE_PO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "po")


class Catalogue:
    def __init__(self, language):
        self.path = os.path.normpath(os.path.join(SOURCE_PO, f"{language}.po"))
        self.messages = _parse(self.path)

    def __call__(self, msgid):
        """The translation of `msgid` as shown on screen: mnemonic
        underscores removed. A message without translation is a failure:
        the test would not see a difference."""
        translated = self.messages.get(msgid)
        if not translated:
            raise AssertionError(f"{self.path} has no translation of {msgid!r}")
        return shown(translated)

    def shown(self, msgid):
        """What the program shows for `msgid`: its translation when the
        catalogue has one, else the message itself (gettext's rule)."""
        return shown(self.messages.get(msgid) or msgid)

    def containing(self, fragment):
        """The (msgid, msgstr) whose msgid contains `fragment`; exactly one."""
        found = [(k, v) for k, v in self.messages.items() if fragment in k and v]
        if len(found) != 1:
            raise AssertionError(f"{len(found)} translated messages contain {fragment!r}")
        return found[0]


def shown(label):
    """A label as a widget shows it: no mnemonic underscore, no markup."""
    return plain_markup(label.replace("_", "", 1) if "_" in label and "<" not in label else label)


def plain_markup(text):
    text = re.sub(r"<[^>]*>", "", text)
    return (text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
            .replace("&apos;", "'").replace("&amp;", "&"))


def _parse(path):
    messages = {}
    msgid = msgstr = None
    current = None
    fuzzy = False

    def flush():
        if msgid is not None and msgstr is not None and not fuzzy:
            messages[msgid] = msgstr

    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("#,") and "fuzzy" in line:
                fuzzy = True
            elif line.startswith("msgid "):
                flush()
                msgid, msgstr, current = _string(line[6:]), None, "id"
            elif line.startswith("msgstr "):
                msgstr, current = _string(line[7:]), "str"
            elif line.startswith('"'):
                if current == "id":
                    msgid += _string(line)
                elif current == "str":
                    msgstr += _string(line)
            elif not line:
                flush()
                msgid = msgstr = current = None
                fuzzy = False
    flush()
    return messages


def _string(quoted):
    # The C escapes of a .po string are those of a Python literal.
    return ast.literal_eval(quoted)

r"""What the stand-in programs wrote down about their runs.

Each stand-in appends one line per event to <log folder>/<program>.log:
tab-separated key=value fields whose values escape a backslash, a tab, a
newline and other control bytes (\\, \t, \n, \xHH).
"""

import os

from . import wait


def unescape(value):
    out = []
    i = 0
    while i < len(value):
        c = value[i]
        if c != "\\" or i + 1 == len(value):
            out.append(c)
            i += 1
            continue
        nxt = value[i + 1]
        if nxt == "t":
            out.append("\t")
            i += 2
        elif nxt == "n":
            out.append("\n")
            i += 2
        elif nxt == "x" and i + 4 <= len(value):
            out.append(chr(int(value[i + 2:i + 4], 16)))
            i += 4
        else:
            out.append(nxt)
            i += 2
    return "".join(out)


def parse(line):
    fields = {}
    for field in line.rstrip("\n").split("\t"):
        if "=" in field:
            key, value = field.split("=", 1)
            fields[key] = unescape(value)
    return fields


class Log:
    """The records of one stand-in program in the test's log folder."""

    def __init__(self, folder, program):
        self.path = os.path.join(folder, program + ".log")

    def records(self):
        try:
            with open(self.path, encoding="utf-8", errors="surrogateescape") as f:
                return [parse(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def wait_count(self, count, timeout, what=None):
        """Waits until at least `count` records exist; returns them all."""
        return wait.until(lambda: len(self.records()) >= count and self.records(), timeout,
                          what or f"{count} record(s) in {self.path}")

    def args(self, record):
        return [record[f"arg{i}"] for i in range(int(record["argc"]))]

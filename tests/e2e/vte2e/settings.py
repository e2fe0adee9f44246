"""Reading the settings files that the program writes (the user settings
file and the scanner configuration the stand-in scanner keeps a copy of).

Only what the tests compare is parsed: sections of "Key = value" lines,
quoted strings with their one escape (a backslash before a double quote)
and comma-separated lists of them.
"""


class Settings:
    def __init__(self, sections):
        self.sections = sections

    @classmethod
    def read(cls, path):
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            return cls.parse(f.read())

    @classmethod
    def parse(cls, content):
        sections = {}
        current = None
        for raw in content.splitlines():
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1], {})
                continue
            if current is None or "=" not in line:
                continue
            key, value = line.split("=", 1)
            current[key.strip()] = value.strip()
        return cls(sections)

    def raw(self, section, key):
        try:
            return self.sections[section][key]
        except KeyError:
            raise AssertionError(f"no {key} in [{section}]; the section holds "
                                 f"{sorted(self.sections.get(section, {}))}") from None

    def string(self, section, key):
        items = self.strings(section, key)
        if len(items) != 1:
            raise AssertionError(f"{key} in [{section}] is not one string: {self.raw(section, key)!r}")
        return items[0]

    def strings(self, section, key):
        return quoted_list(self.raw(section, key))

    def word(self, section, key):
        return self.raw(section, key)


def quoted_list(value):
    """The items of `"a", "b\\"c"`; an empty value is the empty list."""
    items = []
    i = 0
    n = len(value)
    while i < n:
        while i < n and value[i] in " ,\t":
            i += 1
        if i >= n:
            break
        if value[i] != '"':
            raise AssertionError(f"not a quoted list: {value!r}")
        i += 1
        item = []
        while i < n:
            c = value[i]
            if c == "\\" and i + 1 < n and value[i + 1] == '"' and i + 2 < n:
                item.append('"')
                i += 2
                continue
            if c == '"':
                i += 1
                break
            item.append(c)
            i += 1
        items.append("".join(item))
    return items

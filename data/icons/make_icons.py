#!/usr/bin/env python3
"""Draws the program's 16x16 file-type icons and writes them as XPM files.

The XPM files beside this script are its output and are committed; run it
again after changing a picture:

    python3 data/icons/make_icons.py            # rewrites data/icons/*.xpm
    python3 data/icons/make_icons.py OUTDIR     # writes them elsewhere

All pictures share one look: a white page with a folded corner and a dark
outline, marked by a coloured label with a short word, or by a small drawing
where a picture says more than a word (image, sound, film, archive box).
Colours come from one palette (the Tango colours) so that the set reads as
a family in any list.
"""

import math
import os
import sys

SIZE = 16

# One palette for every icon.
COLORS = {
    "outline": "#555753",
    "page": "#FFFFFF",
    "page_shade": "#EEEEEC",
    "fold": "#D3D7CF",
    "line": "#888A85",
    "black": "#2E3436",
    "white": "#FFFFFF",
    "red": "#CC0000",
    "red_dark": "#A40000",
    "red_light": "#EF2929",
    "orange": "#F57900",
    "orange_dark": "#CE5C00",
    "yellow": "#EDD400",
    "yellow_dark": "#C4A000",
    "yellow_light": "#FCE94F",
    "green": "#73D216",
    "green_dark": "#4E9A06",
    "blue": "#3465A4",
    "blue_dark": "#204A87",
    "blue_light": "#729FCF",
    "sky": "#BCD7F0",
    "purple": "#75507B",
    "purple_dark": "#5C3566",
    "purple_light": "#AD7FA8",
    "brown": "#C17D11",
    "brown_dark": "#8F5902",
    "brown_light": "#E9B96E",
    "brown_outline": "#5C3A02",
    "teal": "#2C8C8C",
    "teal_dark": "#1E6464",
    "grey": "#888A85",
    "grey_dark": "#555753",
    "grey_light": "#D3D7CF",
    "magenta": "#C7166F",
    "magenta_dark": "#93104F",
}

# A pixel font for the labels: five rows, three columns (M needs five).
FONT = {
    "A": ["###", "#.#", "###", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "F": ["###", "#..", "##.", "#..", "#.."],
    "G": [".##", "#..", "#.#", "#.#", ".##"],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "J": ["..#", "..#", "..#", "#.#", ".#."],
    "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "N": ["##.", "#.#", "#.#", "#.#", "#.#"],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."],
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": [".##", "#..", ".#.", "..#", "##."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "Y": ["#.#", "#.#", ".#.", ".#.", ".#."],
    "+": ["...", ".#.", "###", ".#.", "..."],
}


class Canvas:
    def __init__(self):
        self.px = [[None] * SIZE for _ in range(SIZE)]

    def set(self, x, y, color):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = None if color is None else COLORS[color]

    def rect(self, x0, y0, x1, y1, color):
        """Fills the rectangle with both corners included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, color)

    def frame(self, x0, y0, x1, y1, color):
        for x in range(x0, x1 + 1):
            self.set(x, y0, color)
            self.set(x, y1, color)
        for y in range(y0, y1 + 1):
            self.set(x0, y, color)
            self.set(x1, y, color)

    def hline(self, x0, x1, y, color):
        for x in range(x0, x1 + 1):
            self.set(x, y, color)

    def vline(self, x, y0, y1, color):
        for y in range(y0, y1 + 1):
            self.set(x, y, color)

    def pattern(self, x0, y0, rows, colors):
        """Draws rows of characters; `colors` maps a character to a colour,
        characters not in it are left alone."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in colors:
                    self.set(x0 + dx, y0 + dy, colors[ch])

    def text(self, word, x0, y0, color):
        x = x0
        for ch in word:
            self.pattern(x, y0, FONT[ch], {"#": color})
            x += len(FONT[ch][0]) + 1


    def disc(self, cx, cy, r, color):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, color)

    def to_xpm(self, name):
        chars = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
        order = []
        for row in self.px:
            for c in row:
                if c is not None and c not in order:
                    order.append(c)
        key = {None: " "}
        for i, c in enumerate(order):
            key[c] = chars[i]
        lines = ["/* XPM */", "static const char *%s_xpm[] = {" % name]
        lines.append('"%d %d %d 1",' % (SIZE, SIZE, len(order) + 1))
        lines.append('"  c None",')
        for c in order:
            lines.append('"%s c %s",' % (key[c], c))
        rows = ['"%s"' % "".join(key[c] for c in row) for row in self.px]
        lines.append(",\n".join(rows))
        lines.append("};")
        return "\n".join(lines) + "\n"


def text_width(word):
    return sum(len(FONT[ch][0]) + 1 for ch in word) - 1


# The page every document icon is drawn on.
PAGE_L, PAGE_R, PAGE_T, PAGE_B, FOLD = 2, 13, 0, 15, 4


def page(cv):
    for y in range(PAGE_T, PAGE_B + 1):
        for x in range(PAGE_L, PAGE_R + 1):
            if x - (PAGE_R - FOLD) > y - PAGE_T:
                continue  # cut away by the folded corner
            cv.set(x, y, "page" if y < 10 else "page_shade")
    cv.vline(PAGE_L, PAGE_T, PAGE_B, "outline")
    cv.hline(PAGE_L, PAGE_R, PAGE_B, "outline")
    cv.hline(PAGE_L, PAGE_R - FOLD, PAGE_T, "outline")
    cv.vline(PAGE_R, PAGE_T + FOLD, PAGE_B, "outline")
    for i in range(FOLD + 1):
        cv.set(PAGE_R - FOLD + i, PAGE_T + i, "outline")
    # the fold itself
    for y in range(PAGE_T + 1, PAGE_T + FOLD):
        for x in range(PAGE_R - FOLD + 1, PAGE_R):
            if x - (PAGE_R - FOLD) < y - PAGE_T:
                cv.set(x, y, "fold")
    cv.vline(PAGE_R - FOLD, PAGE_T, PAGE_T + FOLD, "outline")
    cv.hline(PAGE_R - FOLD, PAGE_R, PAGE_T + FOLD, "outline")


def text_lines(cv, rows, color="line", x0=4, lengths=None):
    lengths = lengths or [8, 7, 8, 5, 8, 6, 7]
    for i, y in enumerate(rows):
        n = lengths[i % len(lengths)]
        if y <= PAGE_T + FOLD:
            n = min(n, PAGE_R - FOLD - 1 - x0)
        cv.hline(x0, x0 + n - 1, y, color)


def label(cv, word, color, dark, light="white"):
    """The coloured label across the lower part of a page."""
    cv.rect(1, 8, 13, 14, color)
    cv.hline(1, 13, 14, dark)
    cv.vline(1, 8, 14, dark)
    width = text_width(word)
    x0 = 2 + (12 - width) // 2
    cv.text(word, x0, 9, light)


def labelled_page(word, color, dark, ink="white"):
    cv = Canvas()
    page(cv)
    text_lines(cv, (3, 5))
    label(cv, word, color, dark, ink)
    return cv


def box(cv, y0=1):
    """A cardboard box seen from the front, above and the right: front face
    x 0..12, the top and the right side three pixels deep."""
    depth, right = 3, 12
    top, bottom = y0 + depth, y0 + depth + 10  # rows of the front face
    for y in range(y0, top):
        shift = top - y
        cv.hline(shift, right + shift, y, "brown_light")
        cv.set(shift, y, "brown_outline")
        cv.set(right + shift, y, "brown_outline")
    cv.hline(depth, right + depth, y0, "brown_outline")
    for x in range(right + 1, right + 1 + depth):
        shift = x - right
        cv.vline(x, top - shift, bottom - shift, "brown_dark")
        cv.set(x, bottom - shift, "brown_outline")
    cv.vline(right + depth, y0, bottom - depth, "brown_outline")
    cv.rect(0, top, right, bottom, "brown")
    cv.frame(0, top, right, bottom, "brown_outline")
    # packing tape over the lid and down the front
    for y in range(y0 + 1, top):
        shift = top - y
        cv.hline(5 + shift, 6 + shift, y, "yellow_light")
    cv.rect(5, top + 1, 6, top + 3, "yellow_light")
    cv.hline(5, 6, top + 4, "brown_light")


def package(word, color, dark):
    cv = Canvas()
    box(cv, 1)
    cv.rect(0, 8, 12, 14, color)
    cv.hline(0, 12, 14, dark)
    cv.vline(0, 8, 14, dark)
    cv.text(word, (13 - text_width(word)) // 2, 9, "white")
    return cv


def draw_tar():
    cv = Canvas()
    box(cv, 1)
    # the address label
    cv.rect(2, 10, 8, 13, "page")
    cv.frame(2, 10, 8, 13, "brown_outline")
    cv.hline(3, 6, 11, "line")
    return cv


def draw_tgz():
    cv = Canvas()
    page(cv)
    # a zipper down the middle of the page, closed at the bottom
    for y in range(1, 12):
        if y % 2:
            cv.set(7, y, "grey_dark")
            cv.set(6, y, "grey")
        else:
            cv.set(8, y, "grey_dark")
            cv.set(9, y, "grey")
    # the slider
    cv.pattern(5, 11, ["#####", "#yyy#", ".#y#.", "..#.."],
               {"#": "black", "y": "yellow"})
    cv.set(7, 15, "outline")
    return cv


def draw_video():
    cv = Canvas()
    # a strip of film with two frames
    cv.rect(1, 1, 14, 14, "black")
    for y in (2, 5, 8, 11):
        cv.rect(2, y, 2, y + 1, "white")
        cv.rect(13, y, 13, y + 1, "white")
    for y0 in (2, 8):
        cv.rect(4, y0, 11, y0 + 4, "sky")
        cv.hline(4, 11, y0 + 4, "blue_light")
        cv.pattern(5, y0 + 1, ["..#..", ".###.", "#####"],
                   {"#": "green_dark"})
        cv.set(10, y0 + 1, "yellow")
    return cv


def draw_quicktime():
    cv = Canvas()
    # a round "Q" as on the player's logo
    cv.disc(7.5, 7.5, 7.0, "blue_dark")
    cv.disc(7.5, 7.5, 6.0, "blue")
    cv.disc(7.5, 7.0, 3.6, "white")
    cv.disc(7.5, 7.0, 2.0, "blue")
    cv.pattern(9, 9, ["##..", "###.", ".###", "..##"],
               {"#": "white"})
    cv.set(5, 3, "blue_light")
    cv.set(4, 4, "blue_light")
    return cv


def draw_image():
    cv = Canvas()
    # a framed photograph: sky, sun, hills
    cv.rect(0, 2, 15, 13, "grey_dark")
    cv.rect(1, 3, 14, 12, "sky")
    cv.disc(11.0, 6.0, 1.8, "yellow")
    hills = [
        "......##......",
        ".....####..#..",
        "....######.##.",
        "..##########..",
        ".############.",
        "##############",
    ]
    cv.pattern(1, 7, hills, {"#": "green"})
    cv.hline(1, 14, 12, "green_dark")
    cv.hline(1, 14, 11, "green_dark")
    cv.frame(0, 2, 15, 13, "black")
    return cv


def draw_sound():
    cv = Canvas()
    # two beamed eighth notes
    notes = [
        "......#########.",
        "......#########.",
        "......#.......#.",
        "......#.......#.",
        "......#.......#.",
        "......#.......#.",
        "......#.......#.",
        "......#.......#.",
        "......#.......#.",
        "..#####...#####.",
        ".######..######.",
        ".#####...#####..",
        "..###.....###...",
    ]
    cv.pattern(0, 1, notes, {"#": "purple_dark"})
    cv.hline(7, 14, 2, "purple")
    cv.set(2, 10, "purple_light")
    cv.set(10, 10, "purple_light")
    return cv


def draw_txt():
    cv = Canvas()
    page(cv)
    text_lines(cv, [3, 5, 7, 9, 11, 13])
    return cv


def draw_document():
    cv = Canvas()
    page(cv)
    # a heading, then paragraphs
    cv.rect(4, 2, 8, 3, "blue")
    text_lines(cv, [6, 8, 10], "blue_light", lengths=[8, 8, 6])
    text_lines(cv, [12], "blue_light", lengths=[7])
    cv.set(4, 6, "blue")
    cv.set(4, 12, "blue")
    return cv


def draw_readme():
    cv = Canvas()
    page(cv)
    text_lines(cv, [4, 6, 8, 10, 12], lengths=[5, 5, 5, 5, 4])
    # a bookmark ribbon hanging from the top edge, notched at its end
    cv.rect(10, 5, 11, 12, "red")
    cv.vline(10, 5, 12, "red_dark")
    cv.set(11, 12, "page_shade")
    return cv


def draw_info():
    cv = Canvas()
    page(cv)
    text_lines(cv, [3, 5], lengths=[6, 5])
    cv.disc(8.0, 10.5, 4.6, "blue_dark")
    cv.disc(8.0, 10.5, 3.7, "blue")
    cv.set(7, 7, "white")
    cv.rect(7, 9, 7, 13, "white")
    cv.set(6, 9, "white")
    cv.hline(6, 8, 13, "white")
    return cv


def draw_html():
    cv = Canvas()
    page(cv)
    text_lines(cv, [3, 5], lengths=[6, 5])
    # a small globe
    cv.disc(8.0, 10.5, 4.6, "blue_dark")
    cv.disc(8.0, 10.5, 3.7, "blue_light")
    land = [
        ".##....",
        "####.#.",
        ".###...",
        "..##.##",
        "...#.#.",
        "....##.",
    ]
    cv.pattern(5, 7, land, {"#": "green_dark"})
    return cv


def draw_spreadsheet():
    cv = Canvas()
    page(cv)
    cv.rect(4, 5, 11, 13, "white")
    cv.rect(4, 5, 11, 6, "green")
    for x in (4, 7, 11):
        cv.vline(x, 5, 13, "green_dark")
    for y in (5, 7, 9, 11, 13):
        cv.hline(4, 11, y, "green_dark")
    cv.set(9, 8, "line")
    cv.set(9, 10, "line")
    cv.set(5, 10, "line")
    cv.hline(8, 10, 12, "line")
    return cv


def draw_log():
    cv = Canvas()
    page(cv)
    # time-stamped lines: a short dark stamp, then the message
    for y in (3, 5, 7, 9, 11, 13):
        cv.hline(4, 5, y, "brown_dark")
        length = 5 if y > PAGE_T + FOLD else 2
        cv.hline(7, 7 + length - 1 - (y % 3), y, "line")
    return cv


def draw_shellscript():
    cv = Canvas()
    # a terminal window with a prompt
    cv.rect(0, 1, 15, 14, "black")
    cv.rect(1, 2, 14, 3, "grey_light")
    cv.set(2, 2, "red_light")
    cv.set(4, 2, "yellow")
    cv.rect(1, 4, 14, 13, "black")
    cv.pattern(2, 6, ["#..", ".#.", "..#", ".#.", "#.."], {"#": "green"})
    cv.hline(6, 9, 10, "green")
    cv.frame(0, 1, 15, 14, "grey_dark")
    return cv


def draw_binary():
    cv = Canvas()
    # a cog wheel: the program that runs
    cx = cy = 7.5
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            r = math.hypot(dx, dy)
            a = math.atan2(dy, dx)
            tooth = math.cos(8 * a) > 0.1
            outer = 7.4 if tooth else 5.3
            if r <= outer:
                cv.set(x, y, "grey_dark" if r > outer - 1.0 else "grey")
    cv.disc(7.5, 7.5, 4.3, "grey_light")
    cv.disc(7.5, 7.5, 3.4, "grey")
    cv.disc(7.5, 7.5, 2.0, None)
    return cv


def draw_core():
    cv = Canvas()
    # a bomb: what is left of a program that crashed
    cv.disc(6.5, 9.5, 5.6, "black")
    cv.disc(4.8, 7.6, 1.3, "grey")
    cv.pattern(8, 2, [
        "..##....",
        ".####...",
        "####....",
        ".##.....",
    ], {"#": "grey_dark"})
    cv.pattern(10, 0, [
        "...#.#",
        "..#.#.",
        ".#.#.#",
        "#.....",
    ], {"#": "orange"})
    cv.set(13, 1, "yellow")
    cv.set(12, 1, "yellow")
    cv.set(13, 2, "red_light")
    return cv


def draw_make():
    cv = Canvas()
    page(cv)
    text_lines(cv, [3, 5, 7], lengths=[6, 8, 5])
    # a hammer across the lower page
    cv.pattern(3, 8, [
        "..####...",
        ".######..",
        "..####...",
        "....##...",
        ".....##..",
        "......##.",
        ".......##",
    ], {"#": "brown"})
    cv.pattern(3, 8, ["..####", ".######", "..####"], {"#": "grey_dark"})
    return cv


def draw_unknown():
    cv = Canvas()
    page(cv)
    cv.pattern(5, 3, [
        ".####.",
        "##..##",
        "....##",
        "...##.",
        "..##..",
        "..##..",
        "......",
        "..##..",
        "..##..",
    ], {"#": "blue"})
    return cv


def draw_source_java():
    cv = Canvas()
    page(cv)
    # a steaming cup of coffee
    cv.pattern(5, 3, ["#..#.", ".#..#", "#..#."], {"#": "line"})
    cv.rect(4, 7, 10, 12, "orange")
    cv.hline(4, 10, 7, "brown_dark")
    cv.vline(4, 7, 12, "orange_dark")
    cv.vline(10, 7, 12, "orange_dark")
    cv.hline(5, 9, 13, "orange_dark")
    cv.pattern(11, 8, ["#.", ".#", "#."], {"#": "orange_dark"})
    cv.hline(3, 11, 14, "brown_dark")
    return cv


ICONS = {
    "tar": draw_tar,
    "tgz": draw_tgz,
    "video": draw_video,
    "quicktime": draw_quicktime,
    "image": draw_image,
    "sound": draw_sound,
    "txt": draw_txt,
    "document2": draw_document,
    "readme": draw_readme,
    "info": draw_info,
    "html": draw_html,
    "spreadsheet": draw_spreadsheet,
    "log": draw_log,
    "shellscript": draw_shellscript,
    "binary": draw_binary,
    "core": draw_core,
    "make": draw_make,
    "unknown": draw_unknown,
    "source_java": draw_source_java,
    "java_src": lambda: labelled_page("J", "orange", "orange_dark"),
    "source_cpp": lambda: labelled_page("C", "blue", "blue_dark"),
    "source_h": lambda: labelled_page("H", "purple", "purple_dark"),
    "source_py": lambda: labelled_page("PY", "yellow", "yellow_dark", "blue_dark"),
    "source_pl": lambda: labelled_page("PL", "teal", "teal_dark"),
    "source_o": lambda: labelled_page("O", "grey", "grey_dark"),
    "tex": lambda: labelled_page("TEX", "green_dark", "teal_dark"),
    "dvi": lambda: labelled_page("DVI", "brown", "brown_dark"),
    "postscript": lambda: labelled_page("PS", "black", "black"),
    "pdf": lambda: labelled_page("PDF", "red", "red_dark"),
    "rpm": lambda: package("RPM", "red", "red_dark"),
    "deb": lambda: package("DEB", "magenta", "magenta_dark"),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    for name, draw in sorted(ICONS.items()):
        with open(os.path.join(out, name + ".xpm"), "w", encoding="ascii") as f:
            f.write(draw().to_xpm(name))


if __name__ == "__main__":
    main()

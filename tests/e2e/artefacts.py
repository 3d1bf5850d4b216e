"""What an end-to-end case leaves behind when it fails: its screenshots, its screen dumps and the
program's output, in build-logs/e2e/ (the folder the test command keeps its logs in; RUK_E2E_LOGS
names another), and a note for the failure line that names those files and says in which rows
each colour showed.

Each case has a folder of its own, HARNESS-CASE; what it held goes when the case runs again.
"""

import os
import shutil

VGA_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "grey", "dark grey", "light blue",
             "light green", "light cyan", "light red", "light magenta", "yellow", "white"]
VGA_RGB = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA), (0xAA, 0x00, 0x00),
           (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF),
           (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55),
           (0xFF, 0xFF, 0xFF)]
# The game's VGA colour as ANSI numbers the sixteen (VGA 1 is blue, ANSI 1 red).
VGA_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]

_REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def folder():
    path = os.path.join(os.environ.get("RUK_E2E_LOGS") or os.path.join(_REPO, "build-logs"), "e2e")
    os.makedirs(path, exist_ok=True)
    return path


def clear(harness, case):
    """Removes what an earlier run of the case left, so that every file there is of its last run."""
    shutil.rmtree(os.path.join(folder(), "%s-%s" % (harness, case)), ignore_errors=True)


def path_for(harness, case, what):
    path = os.path.join(folder(), "%s-%s" % (harness, case))
    os.makedirs(path, exist_ok=True)
    return os.path.join(path, what)


def shown(path):
    """A path as the failure line names it: from the folder the harness runs in, or else from the
    repository's root (where the test command runs), when it is below it."""
    for base in (os.getcwd(), _REPO):
        rel = os.path.relpath(path, base)
        if not rel.startswith(".."):
            return rel
    return path


def save_text(path, text):
    with open(path, "w", encoding="utf-8", errors="replace") as f:
        f.write(text)
    return path


def save_copy(path, source):
    """A copy of `source`, or None where it is missing or empty."""
    try:
        if os.path.getsize(source) == 0:
            return None
        shutil.copyfile(source, path)
    except OSError:
        return None
    return path


def ranges(rows):
    """1, 3-5, 9: the rows counted from 1, runs joined."""
    rows = sorted(rows)
    parts, i = [], 0
    while i < len(rows):
        j = i
        while j + 1 < len(rows) and rows[j + 1] == rows[j] + 1:
            j += 1
        parts.append(str(rows[i]) if i == j else "%d-%d" % (rows[i], rows[j]))
        i = j + 1
    return ", ".join(parts)


def by_colour(rows_of):
    """{"light red": {10, 12}, ...} as "rows in light red 10, 12; in red 13-16", the colours
    with no rows left out."""
    found = ["in %s %s" % (name, ranges(rows)) for name, rows in rows_of.items() if rows]
    return "rows " + "; ".join(found) if found else "no rows in any colour looked for"


def colour_name(colour, default):
    """A cell colour as capture-pane reports it (see ruk_e2e.parse_capture), by its VGA name where
    it is one of the game's: None (the terminal's own), ("p", n) or ("rgb", r, g, b)."""
    if colour is None:
        return default
    if colour[0] == "p" and colour[1] < 16:
        return VGA_NAMES[VGA_OF_ANSI[colour[1]]]
    if colour[0] == "p":
        # The game's nearest entry of 256 for a VGA colour is nearer that colour than any other.
        rgb = rgb_of_256(colour[1])
        nearest = min(range(16), key=lambda n: sum((a - b) ** 2 for a, b in zip(rgb, VGA_RGB[n])))
        return VGA_NAMES[nearest]
    rgb = tuple(colour[1:])
    return VGA_NAMES[VGA_RGB.index(rgb)] if rgb in VGA_RGB else "#%02X%02X%02X" % rgb


def rgb_of_256(n):
    """An entry of xterm's 256 colours from 16 on: the 6×6×6 cube, then 24 greys."""
    if n >= 232:
        return (8 + 10 * (n - 232),) * 3
    levels = [0, 95, 135, 175, 215, 255]
    n -= 16
    return levels[n // 36], levels[n // 6 % 6], levels[n % 6]


def cell_rows(cells):
    """The rows (from 1) in which each foreground colour shows a glyph, and each background other
    than black shows at all, from rows of cells."""
    rows_of = {}
    for r, row in enumerate(cells, 1):
        for c in row:
            if c.ch != " ":
                rows_of.setdefault(colour_name(c.fg, "the default colour"), set()).add(r)
            bg = colour_name(c.bg, "black")
            if bg != "black":
                rows_of.setdefault("a background of " + bg, set()).add(r)
    return rows_of


def pixel_rows(ppm, cell, colours, area=None):
    """The cell rows (from 1) in which a screenshot (width, height, RGB bytes) shows a pixel of
    each colour: `colours` maps a name to a set of (R, G, B); `cell` is (x0, y0, width, height) of
    the grid, `area` the (columns, rows) of cells to look in."""
    width, height, data = ppm
    x0, y0, cw, ch = cell
    cols, rows = area or (int((width - x0) // cw), int((height - y0) // ch))
    left, right = int(x0), min(width, int(x0 + cols * cw))
    rows_of = {name: set() for name in colours}
    for y in range(int(y0), min(height, int(y0 + rows * ch))):
        line = bytes(data[(y * width + left) * 3:(y * width + right) * 3])
        row = int((y - y0) // ch) + 1
        for name, rgbs in colours.items():
            if row not in rows_of[name] and any(pixel_at(line, bytes(rgb)) >= 0 for rgb in rgbs):
                rows_of[name].add(row)
    return rows_of


def pixel_at(line, rgb):
    """Where the RGB bytes `line` first hold the pixel `rgb` (at a pixel's start, not across
    two), in pixels; -1 where they do not."""
    at = line.find(rgb)
    while at >= 0 and at % 3:
        at = line.find(rgb, at + 1)
    return at // 3 if at >= 0 else -1


def vga_colours(nearest_256=False):
    """Each VGA colour but black by name, as the set of pixels that show it: exact, and with
    `nearest_256` also its nearest of xterm's 256, for an emulator that shows no other."""
    colours = {}
    for name, rgb in zip(VGA_NAMES[1:], VGA_RGB[1:]):
        colours[name] = {rgb}
        if nearest_256:
            colours[name].add(min((rgb_of_256(n) for n in range(16, 256)),
                                  key=lambda c: sum((a - b) ** 2 for a, b in zip(c, rgb))))
    return colours


def note(files, rows_text):
    """The failure line's addition: the colours' rows and the files left."""
    kept = [shown(f) for f in files if f]
    return "; %s; left %s" % (rows_text, ", ".join(kept) if kept else "no files")

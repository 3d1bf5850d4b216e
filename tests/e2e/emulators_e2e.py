#!/usr/bin/env python3
"""The built game in real terminal emulators under Xvfb, played with real key presses (xdotool).

    emulators_e2e.py --ruk PATH --fixture FILE [EMULATOR...]

For each emulator (default: xterm, rxvt-unicode, st, kitty, alacritty, mlterm) one whole run:
the title, the menu highlight in its VGA colour with nothing left of the title's logo, both names
typed with every editing key of the name prompt (whose cursor must show), a match in which the
take dialog's row blinks, the victory line blinking, the winners list with the newest name
blinking, and the farewell, after which the player's own cursor (a green bar, set before the
game) is as it was; then a second start with only TERM, LANG and HOME in the game's
environment, as over ssh, where the title's white and the menu's red must show in their VGA
colours too. What the screen shows is read from screenshots, as pixel colours in the cells; what
was recorded, from the winners file.

xterm, rxvt-unicode and st must run; an optional emulator that is not installed or does not
start is reported as skipped with the reason, and so is every emulator where X cannot start.
xterm-latin1 is the same run in xterm under a Latin-1 locale (fi_FI.ISO-8859-1, compiled with
localedef for the run): the same screens, and ä, Ä, the blocks and the lines drawn right.
Prints one line per emulator, what it measured, and a closing "N passed, N failed, N skipped".
"""

import argparse
import collections
import concurrent.futures
import itertools
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import artefacts  # noqa: E402
import x11  # noqa: E402
from ruk_e2e import MENU_ROWS, MENU_TEXTS, Failed, check  # noqa: E402

REQUIRED = ["xterm", "rxvt-unicode", "st", "xterm-latin1"]
OPTIONAL = ["kitty", "alacritty", "mlterm"]
SCENE_SECONDS = 15.0

VGA = {0: (0, 0, 0), 1: (0, 0, 0xAA), 2: (0, 0xAA, 0), 3: (0, 0xAA, 0xAA), 4: (0xAA, 0, 0), 5: (0xAA, 0, 0xAA),
       6: (0xAA, 0x55, 0), 7: (0xAA, 0xAA, 0xAA), 8: (0x55, 0x55, 0x55), 9: (0x55, 0x55, 0xFF),
       10: (0x55, 0xFF, 0x55), 11: (0x55, 0xFF, 0xFF), 12: (0xFF, 0x55, 0x55), 13: (0xFF, 0x55, 0xFF),
       14: (0xFF, 0xFF, 0x55), 15: (0xFF, 0xFF, 0xFF)}
BLACK = VGA[0]
GREEN = (0, 0xFF, 0)  # the player's own cursor colour, set before the game
OWN_CURSOR = "printf '\\033[6 q\\033]12;#00ff00\\007'\n"
# mlterm takes no OSC 12, and its own cursor shows in the colour of the cell it stands on (none
# on the black one before the game): nothing to compare there.
NO_OWN_CURSOR = {"mlterm"}
# Near enough to wait on: the VGA colour or its nearest of 256.
NEAR = 24
# The assertions take the VGA colours exact, but where the emulator shows 24-bit colour through a
# palette of 256 (mlterm 3.9 here, whatever the game sends: 24-bit #AA0000 shows as #AF0000); there
# the nearest entry is what can be seen.
NEAREST_256 = {"mlterm"}

# Player 2's name as typed, key by key, and what the prompt's editor makes of it (insert is off
# at first, so typing overwrites): each key leaves its own mark on the result.
NAME2_KEYS = [("type", "Kxllö"), ("key", "Home"), ("type", "P"), ("key", "Delete"), ("key", "Insert"),
              ("type", "ä"), ("key", "End"), ("type", "nen"), ("key", "BackSpace"),
              ("key", "Left", "Left", "Left"), ("key", "ctrl+End"), ("type", "i")]
NAME2 = "Pälli"
NAME2_BYTES = NAME2.encode("cp437")
NAME1 = "Anna"
# Each row taken whole, bottom up: player 1 takes rows 5, 3 and the last block, and so loses.
MOVES = [(5, "5"), (4, "4"), (3, "3"), (2, "2"), (1, "y")]


def edit(steps, dead=()):
    """The line that the prompt's editor makes of `steps` when the keys in `dead` do nothing."""
    line, at, insert = "", 0, False
    for kind, *what in steps:
        for k in (list(what[0]) if kind == "type" else what):
            if k in dead:
                continue
            if kind == "type":
                line = line[:at] + k + line[at + (0 if insert else 1):]
                at += 1
            elif k == "Home":
                at = 0
            elif k == "End":
                at = len(line)
            elif k == "Left":
                at = max(0, at - 1)
            elif k == "Delete":
                line = line[:at] + line[at + 1:]
            elif k == "Insert":
                insert = not insert
            elif k == "BackSpace" and at:
                line, at = line[:at - 1] + line[at:], at - 1
            elif k == "ctrl+End":
                line = line[:at]
    return line


def dead_keys(steps, got):
    """The fewest editing keys that, doing nothing, explain the name `got`; None if none do."""
    keys = ["Home", "End", "Left", "Delete", "Insert", "BackSpace", "ctrl+End", "ä"]
    for n in range(len(keys) + 1):
        for dead in itertools.combinations(keys, n):
            if edit(steps, dead).encode("cp437") == got:
                return list(dead)
    return None


def yes_no(b):
    return "yes" if b else "no"


def block_cells(r):
    """(row, column) of the blocks of pyramid row r."""
    return [(4 + 2 * r, 36 - 2 * r + 4 * i) for i in range(1, r + 1)]


def near(a, b, tol=NEAR):
    return max(abs(x - y) for x, y in zip(a, b)) <= tol


def hexc(c):
    return "#%02X%02X%02X" % c


class Shot:
    """One screenshot of the window, read in cells of the grid found at calibration."""

    def __init__(self, grid, ppm, tol):
        self.grid, self.tol = grid, tol
        self.w, self.h, self.data = ppm

    def pixel(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.data[i:i + 3])

    def cell(self, row, col, inset=1):
        """The pixels of a cell, by default one pixel in from its edges (neighbours bleed there)."""
        x0, y0, cw, ch = self.grid
        left, top = int(x0 + (col - 1) * cw) + inset, int(y0 + (row - 1) * ch) + inset
        right, bottom = int(x0 + col * cw) - inset, int(y0 + row * ch) - inset
        return [self.pixel(x, y) for y in range(top, bottom) for x in range(left, right)]

    def centre(self, row, col):
        x0, y0, cw, ch = self.grid
        return self.pixel(int(x0 + (col - 0.5) * cw), int(y0 + (row - 0.5) * ch))

    def colours(self, row, cols, inset=1):
        c = collections.Counter()
        for col in cols:
            c.update(self.cell(row, col, inset))
        return c

    def has(self, row, cols, colour, tol=None, min_pixels=3):
        """At least `min_pixels` pixels of the colour in the cells: exact, as far as the emulator
        can show it, unless a tolerance is given."""
        tol = self.tol if tol is None else tol
        n = sum(v for k, v in self.colours(row, cols).items() if near(k, colour, tol))
        return n >= min_pixels

    def shows(self, row, col, colour):
        """The cell's centre in the colour (a block, or a blank's background)."""
        return near(self.centre(row, col), colour, self.tol)

    def main_colour(self, row, cols):
        c = self.colours(row, cols)
        c.pop(BLACK, None)
        return hexc(c.most_common(1)[0][0]) if c else "black"

    def blank(self, row, cols, inset=1):
        return all(p == BLACK for col in cols for p in self.cell(row, col, inset))

    def summary(self, row, cols, n=3, inset=1):
        """The commonest colours other than black, for a failure message."""
        c = self.colours(row, cols, inset)
        c.pop(BLACK, None)
        return ", ".join("%s×%d" % (hexc(k), v) for k, v in c.most_common(n)) or "all black"


class Run:
    """The game in one emulator: its folder, the wrapper that measures the window first, the grid."""

    def __init__(self, display, emulator, ruk, fixture, extra_env=None, over_ssh=False, args=()):
        self.display, self.emulator = display, emulator
        # As over ssh: the game gets TERM, LANG and HOME and nothing else of the environment.
        command = ("env -i TERM=\"$TERM\" LANG=\"$LANG\" HOME=\"$HOME\" '%s'" if over_ssh else "'%s'") % os.path.abspath(ruk)
        command = " ".join([command] + [shlex.quote(a) for a in args])
        own_cursor = emulator.name not in NO_OWN_CURSOR
        self.dir = tempfile.mkdtemp(prefix="ruk-emu-")
        shutil.copyfile(fixture, os.path.join(self.dir, "ruk.vek"))
        with open(os.path.join(self.dir, "run.sh"), "w") as f:
            # The window's size as the program sees it, once the emulator has set it; two red cells at the corners to find the grid
            # by; a key; then the game, its exit status, and the screen left standing.
            # Before that, the player's own cursor, a steady bar in green; after the key it shows on
            # black at row 12, column 40, until a second key.
            f.write("env > env.txt\n"
                    "%s"
                    "i=0; while [ \"$(stty size)\" != '25 80' ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done\n"
                    "stty size > size.txt\n"
                    "printf '\\033[?25l\\033[H\\033[2J\\033[41;48;2;255;0;0m \\033[25;80H \\033[m'\n"
                    "key() { old=$(stty -g); stty raw -echo; dd bs=1 count=1 >/dev/null 2>&1; stty \"$old\"; }\n"
                    "key\n"
                    "printf '\\033[12;1H\\033[40;48;2;0;0;0m%%80s\\033[m\\033[12;40H\\033[?25h' ''\n"
                    "key\n"
                    "printf '\\033[?25l'\n"
                    "%s\necho $? > rc.txt\nexec sleep 3600\n" % (OWN_CURSOR if own_cursor else "", command))
        self.running = x11.Running(display, emulator, ["sh", os.path.join(self.dir, "run.sh")], cwd=self.dir,
                                  extra_env=extra_env)
        self.grid = None
        self.crop = None
        self.tol = NEAR if emulator.name in NEAREST_256 else 0
        self.moment = lambda name: None  # called at the moments worth a picture

    def path(self, name):
        return os.path.join(self.dir, name)

    def start(self):
        self.running.start()
        size = x11.wait_until(lambda: self.read("size.txt"), "the window size")
        check(size.split() == ["25", "80"], "the window is %s rows and columns, not 25 80" % size.strip())
        x, y, w, h = self.running.geometry()
        self.crop = (w, h, x, y)
        self.park_pointer()
        self.grid = self.wait_grid()
        self.running.key("space")
        # The player's own cursor, as the game finds it: to be as it was after the game.
        self.cursor_before = self.wait_cursor(12, 40) if self.emulator.name not in NO_OWN_CURSOR else None
        self.running.key("space")

    def wait_cursor(self, row, col):
        """The cursor's look in the cell, once it shows there (a steady one is seen at once)."""
        deadline = time.monotonic() + SCENE_SECONDS
        while True:
            look = self.cursor_look(row, col, GREEN, 0.3)
            if look != "not seen" or time.monotonic() > deadline:
                return look

    def park_pointer(self):
        """Off the window, so no pointer shape stands in a screenshot."""
        w, h, x, y = self.crop
        self.display.xdotool("mousemove", str(x + w + 20), str(y + h + 20))

    def read(self, name):
        try:
            with open(self.path(name)) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def seen_env(self):
        text = self.read("env.txt") or ""
        return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)

    def wait_grid(self):
        def find():
            w, h, data = self.display.screenshot_ppm(self.crop)
            bg = data[(h // 2 * w + w // 2) * 3:][:3]  # the cleared screen's colour
            bg_row = bg * w
            xs, ys = [], []
            for y in range(h):
                row = data[y * w * 3:(y + 1) * w * 3]
                if row == bg_row:
                    continue
                for x in range(w):
                    r, g, b = row[x * 3:x * 3 + 3]
                    if r - max(g, b) >= 60:
                        xs.append(x)
                        ys.append(y)
            if len(xs) < 40:
                return None
            x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
            cw, ch = (x1 - x0 + 1) / 80, (y1 - y0 + 1) / 25
            cell_area = cw * ch
            # Exactly the two cells, or it is still drawing.
            if not (5 <= cw <= 30 and 1.4 <= ch / cw <= 3 and abs(len(xs) - 2 * cell_area) <= 0.1 * 2 * cell_area):
                return None
            return (x0, y0, cw, ch)
        try:
            return x11.wait_until(find, "the two corner cells", poll=0.2)
        except TimeoutError as e:
            raise Failed(str(e))

    def shot(self):
        return Shot(self.grid, self.display.screenshot_ppm(self.crop), self.tol)

    def wait(self, pred, what, timeout=SCENE_SECONDS, fatal=True):
        deadline = time.monotonic() + timeout
        while True:
            s = self.shot()
            if pred(s):
                return s
            if time.monotonic() > deadline:
                if not fatal:
                    return None
                raise Failed("timed out after %.0f s waiting for %s" % (timeout, what))
            time.sleep(0.1)

    def wait_colour(self, row, cols, colour, what, timeout=SCENE_SECONDS):
        try:
            return self.wait(lambda s: s.has(row, cols, colour, NEAR), what, timeout)
        except Failed as e:
            s = self.shot()
            raise Failed("%s; row %d, columns %d-%d show %s" % (e, row, cols[0], cols[-1], s.summary(row, cols)))

    def key(self, *names):
        self.running.key(*names)

    def type(self, text):
        self.running.type(text)

    def blinks(self, cells, colour, steady=(), seconds=1.6):
        """Whether the cells all show `colour` together and all go black together within `seconds`,
        while the `steady` cells (row, column, colour) keep showing their colours."""
        seen_on = seen_off = False
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not (seen_on and seen_off):
            s = self.shot()
            if all(s.has(r, [c], colour, NEAR) for r, c in cells):
                seen_on = True
            elif all(s.blank(r, [c]) for r, c in cells):
                seen_off = True
            for r, c, col in steady:
                check(s.has(r, [c], col, NEAR), "the steady cell %d,%d shows %s" % (r, c, s.summary(r, [c])))
            time.sleep(0.03)
        return seen_on and seen_off

    def cursor_look(self, row, col, colour, seconds=1.2):
        """How the cursor shows in an empty black cell over `seconds` (it may blink): "underline",
        "bar" or "block" in `colour`, "... in #RRGGBB" in another colour, or "not seen"."""
        deadline = time.monotonic() + seconds
        looks = set()
        while time.monotonic() < deadline:
            s = self.shot()
            x0, y0, cw, ch = self.grid
            top, bottom = int(y0 + (row - 1) * ch), int(y0 + row * ch)
            # The whole width: a bar may be a single column of pixels at the cell's left edge.
            left, right = int(x0 + (col - 1) * cw), int(x0 + col * cw) - 1
            # A shot from before the row is painted black (the emulator's own background fills
            # it) says nothing of the cursor: the cell beside it must be black already.
            side = int(x0 + (col if col < 80 else col - 2) * cw)
            if any(s.pixel(x, y) != BLACK for x in range(side, side + int(cw)) for y in range(top, bottom)):
                time.sleep(0.05)
                continue
            lit = [[s.pixel(x, y) != BLACK for x in range(left, right)] for y in range(top, bottom)]
            inked = [p for y in range(top, bottom) for p in (s.pixel(x, y) for x in range(left, right)) if p != BLACK]
            if inked:
                rows_lit = [y for y, r in enumerate(lit) if any(r)]
                cols_lit = [x for x in range(right - left) if any(r[x] for r in lit)]
                shape = ("underline" if rows_lit[0] >= len(lit) * 2 // 3 else
                         "bar" if cols_lit[-1] < (right - left) // 3 else "block")
                in_colour = collections.Counter(inked).most_common(1)[0][0]
                looks.add(shape if near(in_colour, colour, NEAR) else "%s in %s" % (shape, hexc(in_colour)))
            time.sleep(0.05)
        return "/".join(sorted(looks)) or "not seen"

    def leave_artefacts(self, error, name, part=""):
        """The window's screenshot, the emulator's output and the game's own files in
        build-logs/e2e/, each name beginning with `part`; the failure's message gets their names
        and each VGA colour's rows."""
        if not self.crop:
            return
        def path(what):
            return artefacts.path_for("emulators", name, part + what)
        try:
            ppm = self.display.screenshot_ppm(self.crop)
        except x11.XError as e:
            error.args = ("%s; no screenshot: %s" % (error, e),)
            return
        files = [path("screen.png")]
        x11.write_png(files[0], ppm)
        if getattr(self.running, "log", None):
            self.running.log.flush()
            files.append(artefacts.save_copy(path("emulator.log"), self.running.log.name))
        files += [artefacts.save_copy(path(f), self.path(f)) for f in ("env.txt", "rc.txt")]
        rows = "the grid not found yet"
        if self.grid:
            rows = artefacts.by_colour(artefacts.pixel_rows(ppm, self.grid, artefacts.vga_colours(self.tol > 0),
                                                            (80, 25)))
        error.args = (str(error) + artefacts.note(files, rows),)

    def stop(self):
        self.running.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


# --- the steps ---------------------------------------------------------------------------------

def entry_cols(k):
    text = MENU_TEXTS[k]
    first = 27 + len(text) - len(text.lstrip())
    return range(first, 27 + len(text))


def highlighted(s):
    """Menu entries drawn in light red (the highlight); checked exact, on black."""
    return [k for k in MENU_ROWS if s.has(MENU_ROWS[k], entry_cols(k), VGA[12])]


def menu_in_vga(s, entry):
    """The highlighted entry in #FF5555 and the others in #AA0000, exactly, on black."""
    for k, row in MENU_ROWS.items():
        want, other = (VGA[12], VGA[4]) if k == entry else (VGA[4], VGA[12])
        if not s.has(row, entry_cols(k), want, min_pixels=10) or s.has(row, entry_cols(k), other):
            return False
    return s.centre(MENU_ROWS[entry], 26) == BLACK


def to_menu(run, m):
    run.wait(lambda s: s.centre(1, 1) == BLACK and any(s.has(r, range(28, 43), VGA[8], NEAR) or
                                                    s.has(r, range(28, 43), VGA[7], NEAR) for r in (13, 14, 15)),
             "the title screen's signature")
    run.moment("title")
    run.key("x")
    try:
        run.wait(lambda s: menu_in_vga(s, 1), "the menu with entry 1 in #FF5555 and the others in #AA0000%s" %
                 (" or their nearest of 256" if run.tol else ""))
    except Failed as e:
        s = run.shot()
        raise Failed("%s: %s" % (e, "; ".join("entry %d %s" % (k, s.summary(r, entry_cols(k), 2))
                                             for k, r in MENU_ROWS.items())))
    s = run.shot()
    m["menu"] = "%s over %s" % (s.main_colour(12, entry_cols(1)), s.main_colour(13, entry_cols(2)))
    # Where the title's logo stood (rows 10-12, columns 30-41) the menu leaves these cells blank:
    # not a pixel of the logo may be left in them.
    for row, cols in [(10, [30, 31, 33, 35, 37, 39, 40, 41]), (11, range(30, 42)), (12, [36, 41])]:
        for col in cols:
            check(s.blank(row, [col], inset=0), "pixels left in cell %d,%d, where the title's logo stood: %s"
                  % (row, col, s.summary(row, [col], inset=0)))
    run.key("Down")
    run.wait(lambda s: menu_in_vga(s, 2), "entry 2 highlighted after Down")
    run.key("Up")
    run.wait(lambda s: menu_in_vga(s, 1), "entry 1 highlighted after Up")
    run.moment("menu")


def names(run, m):
    run.key("Return")
    run.wait_colour(11, range(28, 56), VGA[15], "the greeting")
    run.key("x")
    run.wait_colour(5, range(10, 37), VGA[4], "player 1's prompt")
    run.type(NAME1)
    run.wait(lambda s: all(s.has(5, [c], VGA[12], NEAR) for c in range(39, 39 + len(NAME1))), "Anna echoed")
    m["cursor"] = run.cursor_look(5, 39 + len(NAME1), VGA[12])
    run.key("Return")
    run.wait_colour(7, range(10, 26), VGA[11], "the remark on player 1's name")
    run.key("x")
    run.wait_colour(4, range(10, 31), VGA[15], "the line naming player 1")
    run.wait_colour(5, range(10, 37), VGA[4], "player 2's prompt")
    # Esc erases the line; it must stand alone, so the next key waits until it has been read.
    run.type("Mmm")
    run.wait(lambda s: all(s.has(5, [c], VGA[12], NEAR) for c in range(39, 42)), "Mmm echoed")
    run.key("Escape")
    run.wait(lambda s: s.blank(5, range(40, 45)), "the line erased by Esc")
    for step in NAME2_KEYS:
        if step[0] == "type":
            run.type(step[1])
        else:
            run.key(*step[1:])
    # What the keys made of the name is read from the winners file at the end; here the echo is
    # given a moment to show the length the keys should make, and the run goes on either way.
    end = 39 + len(NAME2)
    run.wait(lambda s: all(s.has(5, [c], VGA[12], NEAR) for c in range(39, end)) and
             s.blank(5, range(end + 1, end + 8)), "player 2's name edited", timeout=3, fatal=False)
    run.key("Return")
    run.wait_colour(7, range(10, 29), VGA[11], "the remark on player 2's name")
    run.key("x")
    run.wait_colour(8, range(1, 19), VGA[10], "THANX 4 THE NAMEZ!")
    run.key("x")
    run.wait_colour(10, range(10, 46), VGA[9], "the title card")
    run.key("x")


def status_bar(s):
    """The red bar over columns 1-79 with the player's name in light green from column 53."""
    return s.shows(1, 79, VGA[4]) and s.centre(1, 80) == BLACK and s.has(1, [53], VGA[10], NEAR)


def match(run, m):
    taken = set()
    for turn, (r, answer) in enumerate(MOVES):
        standing = [(row, c) for rr in range(1, 6) if rr not in taken for row, c in block_cells(rr)]
        run.wait(lambda s: status_bar(s) and all(s.shows(*rc, VGA[13]) for rc in standing),
                 "the turn screen with rows %s standing" % sorted(set(range(1, 6)) - taken))
        if turn == 0:
            run.moment("turn")
        run.type(str(r))
        run.wait_colour(16, range(20, 40), VGA[12], "the question of row %d" % r)
        if turn == 0:
            run.moment("take")
            steady = [rc + (VGA[13],) for rc in standing if rc not in block_cells(r)][:2]
            m["dialog blink"] = yes_no(run.blinks(block_cells(r), VGA[13], steady))
        run.type(answer)
        taken.add(r)
        run.wait(lambda s: s.blank(16, range(20, 40)), "the take of row %d" % r)


def victory_and_list(run, m, old):
    run.wait_colour(12, range(10, 40), VGA[14], "the victory screen")
    run.wait_colour(10, range(20, 38), VGA[9], "CONGRATULATIONS!!!")
    run.moment("victory")
    m["victory blink"] = yes_no(run.blinks([(10, c) for c in range(20, 23)], VGA[9], steady=[(12, 10, VGA[14])]))
    run.type("y")
    run.wait_colour(6, range(10, 28), VGA[12], "the winners list")
    run.wait(lambda s: all(s.has(10 + k, [20], VGA[14], NEAR) for k in range(9)), "the names under the newest")
    run.moment("winners")
    with open(run.path("ruk.vek"), "rb") as f:
        on_disk = f.read()
    want = NAME2_BYTES + b"\r\n" + b"".join(n + b"\r\n" for n in old[:9])
    if on_disk == want:
        m["name keys"] = "all"
    else:
        dead = dead_keys(NAME2_KEYS, on_disk.split(b"\r\n")[0])
        m["name keys"] = "not " + "+".join(dead) if dead else "wrong"
        if on_disk.split(b"\r\n", 1)[1:] == want.split(b"\r\n", 1)[1:]:
            m["failures"].append("the winner recorded as %r, not %r" % (on_disk.split(b"\r\n")[0], NAME2_BYTES))
        else:
            m["failures"].append("ruk.vek on disk: got %r, want %r" % (on_disk, want))
    newest = [(9, 20 + i) for i in range(len(NAME2))]
    m["list blink"] = yes_no(run.blinks(newest, VGA[14], steady=[(10, 20, VGA[14])]))
    run.key("Return")
    run.wait(lambda s: menu_in_vga(s, 1), "the menu after the list")
    run.key("Up")
    run.wait(lambda s: menu_in_vga(s, 5), "entry 5 highlighted")
    run.key("Return")
    try:
        rc = x11.wait_until(lambda: run.read("rc.txt"), "the game to end", SCENE_SECONDS)
    except TimeoutError as e:
        raise Failed(str(e))
    check(rc.strip() == "0", "exit status %s after the farewell" % rc.strip())
    run.wait_colour(23, range(18, 50), VGA[11], "the farewell's last line")
    run.moment("farewell")
    # The game is gone: only the terminal's own blink attribute can make this line blink.
    m["farewell blink"] = yes_no(run.blinks([(23, c) for c in range(18, 21)], VGA[11], seconds=2.0))
    # The player's own cursor, below the last screen, as it was before the game.
    if run.emulator.name in NO_OWN_CURSOR:
        return
    after = run.wait_cursor(24, 1)
    m["cursor before/after"] = "%s/%s" % (run.cursor_before, after)
    if after != run.cursor_before:
        m["failures"].append("the cursor after the game is %s, before it was %s" % (after, run.cursor_before))


def play(display, emulator, ruk, fixture, extra_env=None, moment=None, name=None):
    """One whole run; returns what it measured. Raises Failed, or x11.XError where it cannot start.
    `moment(name, run)`, if given, is called at the moments worth a picture; `name` names the
    files a failure leaves (the emulator's name by default)."""
    name = name or emulator.name
    with open(fixture, "rb") as f:
        old = f.read().split(b"\r\n")[:10]
    run = Run(display, emulator, ruk, fixture, extra_env)
    if moment:
        run.moment = lambda name: moment(name, run)
    m = {"failures": []}
    try:
        run.start()
        seen = run.seen_env()
        m["version"] = emulator.version(run.running.env(), seen)
        m["TERM"] = seen.get("TERM", "?")
        to_menu(run, m)
        names(run, m)
        match(run, m)
        victory_and_list(run, m, old)
    except (Failed, TimeoutError) as e:
        run.leave_artefacts(e, name)
        raise
    finally:
        run.stop()
    # The name and the blink drawn by the game are checked after the whole run, so that one run
    # tells all it can.
    failures = m.pop("failures")
    failures += ["no " + k for k in ("dialog blink", "victory blink", "list blink") if m[k] != "yes"]
    if m["cursor"] == "not seen":
        failures.append("no cursor seen in the name prompt")
    check(not failures, "%s (%s)" % ("; ".join(failures), ", ".join("%s %s" % kv for kv in m.items())))
    return m


def colours_over_ssh(display, emulator, ruk, fixture):
    """The game with only TERM, LANG and HOME, as over ssh, where the emulator's own variables stay
    behind: the title's white and the menu's red in their VGA colours, #AAAAAA and #AA0000.
    Returns what it saw; raises Failed."""
    run = Run(display, emulator, ruk, fixture, over_ssh=True)
    try:
        run.start()
        white = run.wait(lambda s: any(s.has(r, range(28, 43), VGA[7]) for r in range(10, 16)),
                         "the title's white, #AAAAAA%s" % (" or its nearest of 256" if run.tol else ""),
                         fatal=False)
        run.key("x")
        red = run.wait(lambda s: menu_in_vga(s, 1), "the menu's red, #AA0000", fatal=False)
        s = run.shot()
        seen = "red %s, white %s" % (s.main_colour(13, entry_cols(2)),
                                     "seen" if white else "not seen")
        check(white and red, "over ssh the VGA colours do not show: %s" % seen)
        return seen
    except (Failed, TimeoutError) as e:
        run.leave_artefacts(e, emulator.name, "over-ssh-")
        raise
    finally:
        run.stop()


# --- xterm under a Latin-1 locale -------------------------------------------------------------

LATIN1 = "fi_FI.ISO-8859-1"
INK = 64  # a pixel this bright in any channel is ink; below it, anti-aliasing's fringe or black


def latin1_locale(folder):
    """Compiles the Latin-1 locale into `folder`, for LOCPATH; raises Failed where it cannot."""
    r = subprocess.run(["localedef", "-i", "fi_FI", "-f", "ISO-8859-1", os.path.join(folder, LATIN1)],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    # localedef's status 1 means warnings only; the compiled locale is what counts.
    if not os.path.exists(os.path.join(folder, LATIN1, "LC_CTYPE")):
        raise Failed("localedef could not compile %s: %s" % (LATIN1, r.stdout.decode(errors="replace")[-300:]))


def ink(s, row, col, below=0):
    """The inked pixels of a cell and `below` pixel rows under it, as (x, y) within the cell, and
    the cell's size."""
    x0, y0, cw, ch = s.grid
    left, top = int(x0 + (col - 1) * cw), int(y0 + (row - 1) * ch)
    right, bottom = int(x0 + col * cw), int(y0 + row * ch)
    dots = {(x - left, y - top) for y in range(top, bottom + below) for x in range(left, right)
            if max(s.pixel(x, y)) >= INK}
    return dots, right - left, bottom - top


def filled(s, row, col):
    """The whole cell in one colour other than black: a full block."""
    pixels = s.cell(row, col)
    return pixels[0] != BLACK and all(p == pixels[0] for p in pixels)


def only_in(s, row, col, half):
    """Ink in the cell, all of it in its top or bottom half: a half block as the line-drawing
    set's top or bottom scan line (xterm draws the bottom one on the cell's lower edge)."""
    dots, _, h = ink(s, row, col, below=1 if half == "bottom" else 0)
    return bool(dots) and all((y < h / 2) if half == "top" else (y >= h / 2) for _, y in dots)


def marked_letter(s, row, col, base_col):
    """The cell shows the letter in `base_col` with marks above it (ä beside an a, Ä beside an A),
    and no more: not a letter with a tilde, nor a letter and a stray sign."""
    dots, _, h = ink(s, row, col)
    base, _, _ = ink(s, row, base_col)
    kept = len(base & dots) / max(1, len(base))
    extra = dots - base
    return kept >= 0.9 and bool(extra) and all(y < h * 0.45 for _, y in extra)


def latin1_checks(checks):
    """The moments of the run at which the glyphs of a Latin-1 terminal are looked at; each
    found check is added to `checks`."""
    def title(run):
        # The logo's first row, once its band shows: █ ▀ █ at columns 30-32, ▄ ▀ at 40-41.
        def logo(s):
            return (all(filled(s, 10, c) for c in (30, 32, 34, 36, 38)) and only_in(s, 10, 31, "top")
                    and only_in(s, 10, 40, "bottom") and only_in(s, 10, 41, "top"))
        run.wait(logo, "the logo's row of full blocks and half blocks")
        checks.append("logo")

    def menu(run):
        # "MUITA VeK:N PELEJÄ" from column 27: Ä at 44 beside the A of MUITA at 31, nothing behind.
        run.wait(lambda s: marked_letter(s, 14, 44, 31) and s.blank(14, range(45, 50)), "Ä in PELEJÄ")
        checks.append("Ä")

    def turn(run):
        # The pyramid's blocks fill their cells; the row markers' lines run through theirs.
        def pyramid(s):
            blocks = all(filled(s, r, c) for rr in range(1, 6) for r, c in block_cells(rr))
            lines = []
            for col in (27, 28):
                dots, w, _ = ink(s, 6, col)
                lines.append(bool(dots) and {x for x, _ in dots} >= set(range(1, w - 1)))
            return blocks and all(lines)
        run.wait(pyramid, "the pyramid's full blocks and the row markers' lines")
        checks.append("blocks")

    def winners(run):
        # "Paina Enteriä." from column 10: ä at 22 beside the a at 11.
        run.wait(lambda s: marked_letter(s, 22, 22, 11), "ä in the winners list's footer")
        checks.append("ä")

    steps = {"title": title, "menu": menu, "turn": turn, "winners": winners}
    return lambda name, run: steps[name](run) if name in steps else None


def play_latin1(display, a):
    folder = tempfile.mkdtemp(prefix="ruk-locale-")
    try:
        latin1_locale(folder)
        env = {"LANG": LATIN1, "LC_ALL": LATIN1, "LOCPATH": folder}
        env.update(dict(kv.split("=", 1) for kv in a.env))
        checks = []
        m = play(display, x11.BY_NAME["xterm"], a.ruk, a.fixture, env, latin1_checks(checks), "xterm-latin1")
        m["locale"] = LATIN1
        m["drawn right"] = "+".join(checks)
        return m
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run_one(name, a):
    """("passed" | "failed" | "skipped", the line that says so), on a display of its own."""
    artefacts.clear("emulators", name)
    if name == "xterm-latin1":
        started = time.monotonic()
        try:
            with x11.Display() as display:
                m = play_latin1(display, a)
        except (x11.XError, Failed, TimeoutError) as e:
            return "failed", "FAIL %s: %s" % (name, e)
        return "passed", "ok %s (%.0f s): %s" % (name, time.monotonic() - started,
                                                ", ".join("%s %s" % kv for kv in m.items()))
    emulator = x11.BY_NAME[name]
    miss = "failed" if name in REQUIRED else "skipped"
    if not emulator.installed():
        return miss, "%s %s: %s is not installed" % ("FAIL" if miss == "failed" else miss, name, emulator.binary)
    started = time.monotonic()
    try:
        with x11.Display() as display:
            m = play(display, emulator, a.ruk, a.fixture, dict(kv.split("=", 1) for kv in a.env))
            m["over ssh"] = colours_over_ssh(display, emulator, a.ruk, a.fixture)
    except x11.XError as e:
        return miss, "%s %s: it does not start here: %s" % ("FAIL" if miss == "failed" else miss, name, e)
    except (Failed, TimeoutError) as e:
        return "failed", "FAIL %s: %s" % (name, e)
    return "passed", "ok %s (%.0f s): %s" % (name, time.monotonic() - started,
                                            ", ".join("%s %s" % kv for kv in m.items()))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ruk", required=True)
    ap.add_argument("--fixture", required=True)
    ap.add_argument("--jobs", type=int, default=2, help="emulators run at once, each on its own display")
    ap.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                    help="set in the emulator's environment (to try a setting by hand)")
    ap.add_argument("emulators", nargs="*", default=REQUIRED + OPTIONAL)
    a = ap.parse_args()
    # X itself first: where it cannot start, every emulator is skipped with the reason.
    try:
        x11.Display().start().stop()
    except x11.XError as e:
        for name in a.emulators:
            print("skipped %s: X cannot start: %s" % (name, e))
        print("emulators: 0 passed, 0 failed, %d skipped" % len(a.emulators))
        return 0
    counts = collections.Counter()
    with concurrent.futures.ThreadPoolExecutor(max(1, a.jobs)) as pool:
        for status, line in pool.map(lambda name: run_one(name, a), a.emulators):
            counts[status] += 1
            print(line, flush=True)
    print("emulators: %d passed, %d failed, %d skipped" % (counts["passed"], counts["failed"], counts["skipped"]))
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The Windows build (ruk.exe) under wine.

In tmux, beside the Linux build given the same keys, every screen compared cell for cell
(characters and VGA colours): a whole match with the winners file on disk, the name prompt's
editing keys, Ctrl+C's report. Then the console as the game found it, read by console_state.exe
before and after a game in one console, in tmux and in a wineconsole window under Xvfb, where
screenshots show each screen's colours, the screen re-placed when the window is resized, and the
take dialog's row blinking: once with the console's font as the prefix has it, once with cells of
9×18 pixels. Where the screen stands after a resize follows from the window in cells as the
console reports it (console_state.exe --window, which starts the game and watches beside it). A
failing case leaves its screens and output in build-logs/e2e/ (see artefacts.py).

    windows_e2e.py --exe ruk.exe --state console_state.exe --linux ruk --fixture FILE [CASE...]

WINEPREFIX names the wine prefix to use. A case that cannot run here (no X display) is reported
as skipped, with the reason.
"""

import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artefacts  # noqa: E402
import ruk_e2e as e  # noqa: E402
import x11  # noqa: E402

check, Failed = e.check, e.Failed
# wine's console draws the sixteen colours as ANSI numbers them (VGA 1 is blue, ANSI 1 red); the
# Linux build beside it draws 24-bit colour.
VGA_OF_ANSI, VGA_RGB = artefacts.VGA_OF_ANSI, artefacts.VGA_RGB
SAME_SECONDS = 5.0
SKIPPED = 77


def wine_env():
    return {"WINEPREFIX": os.environ["WINEPREFIX"], "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "TERM": "xterm"}


def vga(color, default):
    if color is None:
        return default
    if color[0] == "p" and color[1] < 16:
        return VGA_OF_ANSI[color[1]]
    if color[0] == "rgb" and color[1:] in VGA_RGB:
        return VGA_RGB.index(color[1:])
    return color


def look(cells, trailing_bg=True):
    """What the player sees: each cell's character and VGA colours, a blank's foreground left out.
    wine's console, drawing on a terminal, leaves out the blanks that end a row whatever their
    colour: with `trailing_bg` false their background is not compared."""
    rows = []
    for row in cells:
        last = max([i for i, c in enumerate(row) if c.ch != " "] + [-1])
        # A full block shows only its foreground.
        rows.append([(c.ch, None if c.ch == " " else vga(c.fg, 7),
                      vga(c.bg, 0) if (trailing_bg or i <= last) and c.ch != "█" else None)
                     for i, c in enumerate(row)])
    return rows


def animated_rows(screen):
    """Rows whose look depends on the moment: the logo that the turn and victory screens turn in
    rows 17-22 stops at whatever frame it showed when the key came."""
    turn = screen[0].startswith("RUK - Vettola Studios productions 1998 - VUOROSSA")
    victory = "CONGRATULATIONS!!!" in screen[9] or screen[11].startswith("         Wow, ")
    if turn or victory:
        return range(16, 22)
    # The title's and the menu's logos turn on their own: each build shows the frame its clock is at.
    if e.is_title(screen):
        return range(9, 15)
    # The menu's logo goes on turning until a key ends it, also under a report written over it.
    if e.is_menu(screen) or "M E N U" in screen[9]:
        return range(0, 6)
    return range(0)


def random_rows(screen):
    """Rows drawn at random: the title card stands on what the dissolve left of the screen before."""
    if screen[9][9:45] == "TO THE GAME OF THE GAME OF THE GAME!":
        return [r for r in range(e.ROWS) if r != 9]
    return []


def masked(look_rows, rows):
    return [None if r in rows else row for r, row in enumerate(look_rows)]


def differences(a, b, limit=6):
    out = []
    for r in range(e.ROWS):
        for c in range(e.COLS):
            if a[r] is not None and a[r][c] != b[r][c]:
                out.append("row %d col %d: linux %r, windows %r" % (r + 1, c + 1, a[r][c], b[r][c]))
                if len(out) == limit:
                    return out
    return out


class WinePane(e.Pane):
    """A pane whose ruk is ruk.exe under wine."""

    def __init__(self, exe, env=None, label=None):
        e.Pane.__init__(self, shutil.which("wine"), dict(wine_env(), **(env or {})), label=label)
        self.exe = os.path.abspath(exe)

    def start(self):
        e.Pane.start(self)
        # wine leaves the terminal's signals on: Ctrl+C reaches the whole foreground group as
        # SIGINT, which wine hands to the game as its Ctrl+C; the script around it must outlive it.
        self.type("trap '' INT")
        self.keys("Enter")

    # wine's console hands the terminal back on its own, at times just after wine has ended.
    MODES_SETTLE_SECONDS = 5

    def run_ruk(self, limits="", args=(), cwd=None):
        e.Pane.run_ruk(self, limits, (self.exe,) + tuple(args), cwd)


class Twin:
    """The Linux and the Windows build given the same keys: every wait is for both, and ends with
    their screens the same, cell for cell."""

    def __init__(self, linux, windows):
        self.linux, self.windows = linux, windows
        self.panes = (linux, windows)

    def run_ruk(self, *args, **kw):
        for p in self.panes:
            p.run_ruk(*args, **kw)

    def keys(self, *names):
        for p in self.panes:
            p.keys(*names)

    def type(self, text):
        for p in self.panes:
            p.type(text)

    def screen(self):
        return self.linux.screen()

    def cells(self):
        return self.linux.cells()

    def cursor_visible(self):
        shown = [p.cursor_visible() for p in self.panes]
        check(shown[0] == shown[1], "cursor shown: linux %s, windows %s" % tuple(shown))
        return shown[0]

    def same(self, what):
        deadline = time.monotonic() + SAME_SECONDS
        while True:
            screen = self.linux.screen()
            skip = list(animated_rows(screen)) + random_rows(screen)
            a = masked(look(self.linux.cells(), False), skip)
            b = masked(look(self.windows.cells(), False), skip)
            if a == b:
                return
            if time.monotonic() > deadline:
                raise Failed("%s: the screens differ\n  %s" % (what, "\n  ".join(differences(a, b))))
            time.sleep(e.POLL_SECONDS)

    def wait_for(self, pred, what, timeout=e.WAIT_SECONDS, source=None):
        values = []
        for p in self.panes:
            own = None if source is None else (p.cells if source == self.cells else p.screen)
            values.append(p.wait_for(pred, "%s (%s)" % (what, "windows" if p is self.windows else "linux"),
                                     timeout, own))
        self.same(what)
        return values[0]

    def wait_text(self, row, col, text, timeout=e.WAIT_SECONDS):
        return self.wait_for(lambda s: s[row - 1][col - 1:col - 1 + len(text)] == text,
                             "%r at %d,%d" % (text, row, col), timeout)

    def stays(self, pred, seconds):
        return all(p.stays(pred, seconds) for p in self.panes)

    def end_report(self):
        return [p.end_report() for p in self.panes]


def twin_panes():
    return (e.Pane(os.path.abspath(A.linux), {"TERM": "xterm-256color", "COLORTERM": "truecolor"}, label="linux"),
            WinePane(A.exe, label="windows"))


def case_match():
    """A whole match from the title to the winners list and the farewell; the files on disk."""
    linux, windows = twin_panes()
    with linux, windows:
        t = Twin(linux, windows)
        for p in t.panes:
            p.copy_in(A.fixture, "ruk.vek")
        e.to_menu(t)
        t.same("the menu")
        e.play_to_victory(t)
        t.wait_text(15, 10, "Would you like to see last 10 winners in RUK? [Y/N]")
        t.type("y")
        t.wait_text(6, 10, "LAST 10 WINNERS IN", e.SCENE_SECONDS)
        t.wait_text(22, 10, "Paina Enteriä. Löydät sen avainpöydältäsi.. :)")
        files = [open(p.path("ruk.vek"), "rb").read() for p in t.panes]
        check(files[0] == files[1], "ruk.vek:\n linux   %r\n windows %r" % tuple(files))
        check(files[1].startswith(b"P\x94ll\x94\r\n"), "the winner in ruk.vek: %r" % files[1][:20])
        t.keys("Enter")
        t.wait_for(e.is_menu, "the menu after the list")
        t.keys("Up")
        e.wait_highlight(t, 5)
        t.keys("Enter")
        # The farewell's lines are drawn at random (one may be blank): each build shows its own.
        for p in t.panes:
            check(p.wait_exit(e.SCENE_SECONDS) == 0, "exit status after the match")
            shown = "\n".join(p.screen())
            check("LUE TEKSTITIEDOSTO! SIITÄ SAAT HYÖDYLLISTÄ LISÄINFOA!" in shown, "no farewell:\n" + shown)
            p.check_restored()


def case_editing():
    """The name prompt's editing keys. Home and End are sent as Esc [ H and Esc [ F, the only
    forms wine's console reads from a terminal."""
    linux, windows = twin_panes()
    with linux, windows:
        t = Twin(linux, windows)
        e.to_menu(t)
        e.choose(t, 1)
        t.wait_text(11, 28, "Tervetuloa RUK-pelin pariin!", e.SCENE_SECONDS)
        t.keys("x")
        t.wait_text(5, 10, "Pelaaja 1, kirjoita nimesi: ", e.SCENE_SECONDS)
        home, end = "\x1b[H", "\x1b[F"
        steps = [("type", "Anna"), ("type", home), ("type", "x"), ("type", end), ("type", "ö"),
                 ("keys", "BSpace"), ("type", home), ("keys", "DC"), ("keys", "IC"), ("type", "Ä"),
                 ("type", end), ("type", "ä"), ("keys", "Escape"), ("type", "Öl")]
        for kind, what in steps:
            getattr(t, kind)(what)
            time.sleep(0.2)
            t.same("after %r" % what)
        t.wait_text(5, 39, "Öl")
        t.keys("Enter")
        t.wait_text(7, 10, "Se on hyvä nimi!")


def case_break():
    """Ctrl+C: "*Break*" and the report's closing steps, on both builds alike."""
    linux, windows = twin_panes()
    with linux, windows:
        t = Twin(linux, windows)
        e.to_menu(t)
        t.keys("C-c")
        t.wait_for(lambda s: any(r.startswith("Hit any key to return to system") for r in s), "the report")
        check(t.end_report() == [0, 0], "exit status after the break")
        for p in t.panes:
            p.check_restored()


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def game_between_states(folder, watch=False):
    """For cmd /c: read the console, play a game in it, read it again; with `watch`, the game is
    started by console_state.exe, which watches the console's window meanwhile, into window.txt."""
    state, game = windows_path(A.state), windows_path(A.exe)
    if watch:
        game = "%s --window window.txt %s" % (state, game)
    return "cd /d %s & %s before.txt & %s & %s after.txt" % (windows_path(folder), state, game, state)


def read_state(folder, name, timeout=e.SCENE_SECONDS):
    """What console_state.exe wrote, once it has written all of it (the title is its last line)."""
    path = os.path.join(folder, name)

    def whole():
        try:
            with open(path) as f:
                text = f.read()
        except OSError:
            return None
        return text if "\ntitle " in text and text.endswith("\n") else None

    try:
        return x11.wait_until(whole, "%s from console_state.exe" % name, timeout)
    except TimeoutError as err:
        raise Failed(str(err))


def check_states(folder):
    before, after = read_state(folder, "before.txt"), read_state(folder, "after.txt")
    check(before == after, "the console after the game:\n before %s\n after  %s" % (before, after))
    return before


def case_console_restored():
    """The console's modes, colour table, cursor, text colour and title as the game found them."""
    with WinePane(A.exe) as p:
        shutil.copyfile(A.fixture, p.path("ruk.vek"))
        p.type(" ".join(shlex.quote(a) for a in [shutil.which("wine"), "cmd", "/c", game_between_states(p.dir)]))
        p.keys("Enter")
        p.wait_for(e.is_title, "the title screen", e.SCENE_SECONDS)
        p.keys("x")
        p.wait_for(e.is_menu, "the main menu")
        p.keys("Up")
        e.wait_highlight(p, 5)
        p.keys("Enter")
        check_states(p.dir)


# VGA red and white as the screenshot shows them where the game could set the colour table.
RED, WHITE = (0xAA, 0x00, 0x00), (0xFF, 0xFF, 0xFF)
WINDOW_SECONDS = 30.0
# The console's font for a case that sets its own (HKCU\Console, the test prefix's), and the
# values kept there meanwhile, put back at the case's end or by the next case if it was killed.
CONSOLE_FONT_KEY = "HKCU\\Console"
FONT_VALUES = ("FaceName", "FontSize")


def table_entry(state, n):
    """Entry `n` of the colour table console_state.exe read (0x00BBGGRR) as (R, G, B)."""
    bgr = int(state.split("colours", 1)[1].split()[n], 16)
    return (bgr & 0xFF, (bgr >> 8) & 0xFF, bgr >> 16)


class ConsoleWindow:
    """The console's own account of its window, from console_state.exe --window: the last line
    it wrote of the window and the buffer in cells, the font's cell and the scroll bars' width in
    pixels."""

    def __init__(self, line):
        f = line.split()
        self.line = line.strip()
        self.cols, self.rows = int(f[1]), int(f[2])
        self.buffer = (int(f[6]), int(f[7]))
        self.cell = (int(f[9]), int(f[10]))
        self.bar_px = (int(f[12]), int(f[13]))

    def __str__(self):
        return "%d×%d cells (buffer %d×%d, cells of %d×%d px)" % ((self.cols, self.rows) + self.buffer + self.cell)

    def bars(self):
        """The scroll bars the window shows, in pixels across and down: one beside the cells where
        the buffer is taller than the window, one below where it is wider."""
        return (self.bar_px[0] if self.buffer[1] > self.rows else 0,
                self.bar_px[1] if self.buffer[0] > self.cols else 0)

    def pixels_for(self, cols, rows):
        """The window's size in pixels that wine's console, which takes the scroll bars as they
        stand before a resize, turns into `cols`×`rows` cells."""
        across, down = self.bars()
        return cols * self.cell[0] + across, rows * self.cell[1] + down

    def menu_at(self):
        """Where the menu's "M E N U" (screen row 10, column 30) stands in this window: the screen
        in its middle, as the game places it."""
        return 10 + max(0, (self.rows - e.ROWS) // 2), 30 + max(0, (self.cols - e.COLS) // 2)


class WineConsoleWindow:
    """The game in a console window of wine's own (wineconsole), on an X display: its keys typed
    with xdotool, its cells read from screenshots, its size in cells from the console itself.
    wineconsole hands the window to wine's console host and returns at once, so the window, not
    the process, says the game runs."""

    def __init__(self, display, command, folder):
        self.display = display
        self.folder = folder
        env = dict(display.env(), **wine_env())
        # A wine server left from games in a terminal has its desktop on no display: the window
        # would never show. It ends a few seconds after its last program.
        subprocess.run(["wineserver", "-w"], env=env, timeout=30, check=False)
        self.wine_log = open(os.path.join(folder, "wine.log"), "w")
        self.proc = subprocess.Popen(["wine", "wineconsole"] + command, env=env, cwd=folder, stdin=subprocess.DEVNULL,
                                     stdout=self.wine_log, stderr=subprocess.STDOUT, start_new_session=True)
        wins = x11.wait_until(lambda: [w for w in display.top_windows() if w[3] > 100 and w[4] > 100],
                              "the wineconsole window", WINDOW_SECONDS, poll=0.1)
        self.window = max(wins, key=lambda w: w[3] * w[4])
        self.id, x, y, width, height = self.window
        display.xdotool("mousemove", str(x + width // 2), str(y + height // 2))
        display.xdotool("windowfocus", str(self.id))
        self.console = self.table = None

    def wait_reported(self):
        """Waits for the console's first report of its window (console_state.exe --window, which
        reports before it starts the game)."""
        try:
            self.console = x11.wait_until(self.reported, "the console's window from console_state.exe",
                                          WINDOW_SECONDS)
        except TimeoutError as err:
            raise Failed("%s; %s" % (err, self.watcher_said()))

    def watcher_lines(self):
        try:
            with open(os.path.join(self.folder, "window.txt")) as f:
                return f.read().split("\n")[:-1]
        except OSError:
            return None

    def watcher_said(self):
        """What the watcher wrote other than window lines, for a failure's message."""
        lines = self.watcher_lines()
        if lines is None:
            return "console_state.exe --window wrote no window.txt"
        said = [line for line in lines if not line.startswith("window ")]
        return "console_state.exe wrote %s" % ", ".join(repr(line) for line in said[-3:])

    @property
    def cell(self):
        return self.console.cell

    def reported(self):
        """What the console said last of its window, or None before it has said anything."""
        lines = [line for line in self.watcher_lines() or [] if line.startswith("window ")]
        return ConsoleWindow(lines[-1]) if lines else None

    def shot(self):
        _, x, y, width, height = self.window
        return self.display.screenshot_ppm((width, height, x, y))

    def key(self, *names):
        self.display.xdotool("key", "--delay", "30", *names)

    def type(self, text):
        self.display.xdotool("type", "--delay", "40", text)

    def resize(self, cols, rows):
        """Resizes the window to hold `cols`×`rows` cells with the scroll bars as they stand, and
        waits until the console reports a window other than the one it reported last; returns what it reports."""
        before = self.console
        width, height = before.pixels_for(cols, rows)
        self.display.xdotool("windowsize", str(self.id), str(width), str(height))
        self.window = x11.wait_until(lambda: [w for w in self.display.top_windows()
                                              if w[0] == self.id and w[3:] == (width, height)],
                                     "the window at %dx%d px" % (width, height), WINDOW_SECONDS)[0]
        try:
            self.console = x11.wait_until(lambda: (lambda now: now if now.line != before.line else None)(
                self.reported()), "the console to take the new size", WINDOW_SECONDS)
        except TimeoutError as err:
            raise Failed("%s: at %dx%d px it still reports %s" % (err, width, height, before))
        return self.console

    def colours(self, n):
        """How colour `n` may look: VGA, or the table's own where wine kept it."""
        return {VGA_RGB[n], table_entry(self.table, n)}

    def cells_area(self, ppm):
        """The pixel columns and rows that the console's cells fill, left of and above its scroll
        bars."""
        width, height, _ = ppm
        cw, ch = self.cell
        return min(width, self.console.cols * cw), min(height, self.console.rows * ch)

    def rows_in(self, ppm, colours):
        """The window rows (from 1) where any cell shows a pixel of `colours`."""
        cols, rows = self.console.cols, self.console.rows
        return artefacts.pixel_rows(ppm, (0, 0) + self.cell, {"": colours}, (cols, rows))[""]

    def first_column(self, ppm, colours):
        """The leftmost window column (from 1) where a cell shows a pixel of `colours`, or None."""
        width, _, data = ppm
        right, bottom = self.cells_area(ppm)
        found = []
        for y in range(bottom):
            line = bytes(data[y * width * 3:(y * width + right) * 3])
            found += [x // self.cell[0] + 1 for x in (artefacts.pixel_at(line, bytes(rgb)) for rgb in colours)
                      if x >= 0]
        return min(found, default=None)

    def wait_rows(self, pred, colours, what, timeout=WINDOW_SECONDS):
        """Waits until the rows showing `colours` satisfy `pred`; returns the rows."""
        try:
            return x11.wait_until(lambda: (lambda rows: rows if pred(rows) else None)(
                self.rows_in(self.shot(), colours)), what, timeout, poll=0.1)
        except TimeoutError as err:
            raise Failed("%s (rows %s)" % (err, sorted(self.rows_in(self.shot(), colours))))

    def wait_colour(self, n, row, what, timeout=WINDOW_SECONDS):
        return self.wait_rows(lambda rows: row in rows, self.colours(n), what, timeout)

    def leave_artefacts(self, error, case):
        """The window's screenshot, the console's reports of its size, its state before and after
        and wine's output in build-logs/e2e/; the failure's message gets their names, the window's
        size and each colour's rows."""
        def path(what):
            return artefacts.path_for("wine", case, what)
        try:
            ppm = self.shot()
        except x11.XError as err:
            error.args = ("%s; no screenshot: %s" % (error, err),)
            return
        files = [path("screen.png")]
        x11.write_png(files[0], ppm)
        self.wine_log.flush()
        files += [artefacts.save_copy(path(name), os.path.join(self.folder, name))
                  for name in ("window.txt", "before.txt", "after.txt", "wine.log")]
        if not self.console:
            error.args = ("%s; the console reported no window%s" % (error, artefacts.note(files, "no rows read")),)
            return
        colours = {name: {rgb} | ({table_entry(self.table, n)} if self.table else set())
                   for n, (name, rgb) in enumerate(zip(artefacts.VGA_NAMES, artefacts.VGA_RGB)) if n}
        rows = artefacts.by_colour(artefacts.pixel_rows(ppm, (0, 0) + self.cell, colours,
                                                        (self.console.cols, self.console.rows)))
        error.args = ("%s; the console's window %s%s" % (error, self.console, artefacts.note(files, rows)),)

    def close(self):
        self.wine_log.close()


def check_resize(w):
    """From the menu: a larger window shows the screen in its middle, one too small the request to
    enlarge it, and one that the console reports as at least 80×24 the menu again. Where the
    menu stands follows from the console's window in cells."""
    lit = w.colours(12)
    start = w.console
    check(start.cols >= e.COLS and start.rows >= e.ROWS - 1, "the console opened at %s" % start)
    row, col = start.menu_at()
    home = w.first_column(w.shot(), lit)
    check(home == col, "the menu's light red starts in column %s, not %d, in a window of %s" % (home, col, start))
    larger = w.resize(start.cols + 20, start.rows + 10)
    row, col = larger.menu_at()
    w.wait_rows(lambda rows: rows and min(rows) == row, lit, "the menu on row %d in a window of %s" % (row, larger))
    moved = w.first_column(w.shot(), lit)
    check(moved == col, "in a window of %s the menu starts in column %s, not %d" % (larger, moved, col))
    smaller = w.resize(start.cols - 20, start.rows - 5)
    check(smaller.cols < e.COLS, "the smaller window is %s" % smaller)
    w.wait_rows(lambda rows: rows == {1}, w.colours(7) | lit,
                "only the request to enlarge the window, on row 1, in a window of %s" % smaller)
    # Back to the first size in cells: the buffer only grows, so a scroll bar may now stand where
    # there was none, and the pixels differ from the first ones.
    back = w.resize(start.cols, start.rows)
    check(back.cols >= e.COLS and back.rows >= e.ROWS - 1, "asked for %d×%d cells, the console reports %s" %
          (start.cols, start.rows, back))
    row, col = back.menu_at()
    w.wait_rows(lambda rows: rows and min(rows) == row, lit, "the menu back in place on row %d in a window of %s" %
                (row, back))
    check(w.first_column(w.shot(), lit) == col, "in a window of %s the menu does not start in column %d" % (back, col))
    sizes = ", ".join("%d×%d" % (c.cols, c.rows) for c in (start, larger, smaller, back))
    print("   %s: cells of %d×%d px; the window %s cells, the last %s" %
          ((e.CASE,) + w.cell + (sizes, "with a scroll bar below" if back.bars()[1] else "with no scroll bar below")))


def reg(*args):
    return subprocess.run(["wine", "reg"] + list(args), env=wine_env(), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=60)


def font_saved_path():
    return os.path.join(os.environ["WINEPREFIX"], "ruk-e2e-console-font.saved")


def set_console_font(values):
    """Sets (or, for None, removes) the FONT_VALUES of HKCU\\Console: (type, data) each."""
    for name, value in zip(FONT_VALUES, values):
        if value is None:
            reg("delete", CONSOLE_FONT_KEY, "/v", name, "/f")
        else:
            check(reg("add", CONSOLE_FONT_KEY, "/v", name, "/t", value[0], "/d", value[1], "/f").returncode == 0,
                  "wine reg could not set %s\\%s" % (CONSOLE_FONT_KEY, name))


def console_font_values():
    values = []
    for name in FONT_VALUES:
        r = reg("query", CONSOLE_FONT_KEY, "/v", name)
        found = [line.strip().split("    ") for line in r.stdout.decode(errors="replace").splitlines()
                 if line.strip().startswith(name + "    ")]
        values.append((found[0][1], found[0][2] if len(found[0]) > 2 else "") if r.returncode == 0 and found else None)
    return values


def restore_console_font():
    """Puts back the console's font as a killed case with a font of its own found it."""
    try:
        with open(font_saved_path()) as f:
            saved = json.load(f)
    except OSError:
        return
    set_console_font([tuple(v) if v else None for v in saved])
    os.remove(font_saved_path())


def with_console_font(cell, run):
    """`run()` with the test prefix's console font set to DejaVu Sans Mono of `cell` (width,
    height) pixels, then the font as it was."""
    restore_console_font()
    with open(font_saved_path(), "w") as f:
        json.dump(console_font_values(), f)
    try:
        set_console_font([("REG_SZ", x11.FONT), ("REG_DWORD", "0x%08x" % (cell[1] << 16 | cell[0]))])
        return run()
    finally:
        restore_console_font()


def case_wineconsole(cell=None):
    """In a wineconsole window, with the console's font as the prefix has it or of `cell`
    (width, height) pixels: the exact VGA white (and red, where wine draws the table it is
    given), the screen re-placed on a resize, the take dialog's row shown and hidden by the
    game's blink, and the console's state after the game."""
    return with_console_font(cell, lambda: game_in_window(cell)) if cell else game_in_window()


def game_in_window(cell=None):
    folder = tempfile.mkdtemp(prefix="ruk-wineconsole-")
    shutil.copyfile(A.fixture, os.path.join(folder, "ruk.vek"))
    w = None
    try:
        with x11.Display() as d:
            if not shutil.which("xdotool"):
                raise x11.XError("xdotool is not installed")
            try:
                w = WineConsoleWindow(d, ["cmd", "/c", game_between_states(folder, watch=True)], folder)
            except TimeoutError as err:
                raise x11.XError(str(err))
            try:
                w.wait_reported()
                if cell:
                    check(w.cell == cell, "the console's cells are %d×%d px, not %d×%d" % (w.cell + cell))
                play_in_window(w, folder)
            except (Failed, TimeoutError) as err:
                failure = err if isinstance(err, Failed) else Failed(str(err))
                w.leave_artefacts(failure, e.CASE)
                raise failure
    except x11.XError as err:
        print("skipped %s: %s" % (e.CASE, err))
        return SKIPPED
    finally:
        if w:
            w.close()
        shutil.rmtree(folder, ignore_errors=True)


def play_in_window(w, folder):
    w.table = read_state(folder, "before.txt")
    # The title's logo turns in rows 10-15; the console's own cursor may stand on row 1.
    w.wait_rows(lambda rows: rows & set(range(10, 16)), set().union(*(w.colours(n) for n in range(1, 16))),
                "the title screen", e.SCENE_SECONDS * 2)
    w.key("x")
    w.wait_colour(12, 10, "the menu's \"M E N U\"")
    check_resize(w)
    w.key("Return")  # the first entry: a match
    w.wait_rows(lambda rows: 11 in rows, {WHITE}, "the greeting in VGA white")
    w.key("x")
    w.wait_colour(4, 5, "the first name's prompt")
    w.type("A")
    w.key("Return")
    w.wait_colour(11, 7, "the remark on the first name")
    w.key("x")
    w.wait_colour(15, 4, "the first name repeated")
    w.type("B")
    w.key("Return")
    w.wait_colour(11, 7, "the remark on the second name")
    w.key("x")
    w.wait_colour(10, 8, "the thanks for the names")
    w.key("x")
    w.wait_colour(9, 10, "the title card")
    w.key("x")
    w.wait_rows(lambda rows: 1 in rows, w.colours(4), "the turn's status row")
    # wine 8 takes a colour table from SetConsoleScreenBufferInfoEx yet draws and reads back
    # its own: the status row's red is VGA red only where the table is honoured.
    if 1 not in w.rows_in(w.shot(), {RED}):
        print("   note: wine kept its own colour table: red is #%02X%02X%02X, not VGA red" %
              table_entry(w.table, 4))
    w.type("5")
    w.wait_colour(12, 16, "the take dialog's question")
    # Row 5's blocks (screen row 14) blink, drawn by the game: shown, hidden, shown.
    blocks = w.colours(13)
    for shown in (False, True):
        w.wait_rows(lambda rows: (14 in rows) == shown, blocks,
                    "the chosen row %s by the blink" % ("shown" if shown else "hidden"), 10)
    w.key("ctrl+c")
    w.wait_colour(12, 18, "the break's report")
    # Keys in the report's first moments are dropped on purpose: the key is repeated.
    after = os.path.join(folder, "after.txt")
    deadline = time.monotonic() + e.WAIT_SECONDS
    while not os.path.exists(after):
        check(time.monotonic() < deadline, "the game did not end after a key at the report")
        w.key("x")
        time.sleep(0.3)
    check_states(folder)


def case_help():
    """--help in an empty folder names the winners file the game will use there, the data folder's
    %APPDATA%\\ruk\\ruk.vek, as Windows writes it; it has no Ctrl+Z, and no line of it (its CR
    included) is wider than 79 columns."""
    folder = tempfile.mkdtemp(prefix="ruk-wine-help-")
    try:
        def wine(*args):
            r = subprocess.run(["wine"] + list(args), cwd=folder, env=dict(os.environ, **wine_env()),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            return r.returncode, r.stdout.decode("utf-8", errors="replace")
        _, appdata = wine("cmd", "/c", "echo %APPDATA%")
        rc, out = wine(os.path.abspath(A.exe), "--help")
        check(rc == 0, "--help: status %d" % rc)
        told = " ".join(out[out.find("Winners:"):].split())
        data = appdata.strip() + "\\ruk\\ruk.vek"
        check(" else %s, made on first start from " % data in told, "--help does not name %s:\n%s" % (data, out))
        check("\\x5c" not in out and "Ctrl+Z" not in out, "--help:\n" + out)
        wide = [line for line in out.split("\n") if len(line) > 79]
        check(not wide, "--help has lines wider than 79 columns: %r" % wide)
        check(os.listdir(folder) == [], "--help left %s in the start folder" % os.listdir(folder))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


CASES = {"match": case_match, "editing": case_editing, "break": case_break,
         "console_restored": case_console_restored, "wineconsole": case_wineconsole,
         "wineconsole_9x18": lambda: case_wineconsole((9, 18)), "help": case_help}
A = None


def warm_up():
    """The first console program in a new wine prefix waits on wine's own set-up for seconds at a
    time; a game started then misses the bounds the cases wait with, so one game goes first."""
    with WinePane(A.exe) as pane:
        pane.run_ruk("")
        pane.wait_for(e.is_title, "the title screen of the first game under wine", 120)


def main():
    global A
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--state", required=True)
    ap.add_argument("--linux", required=True)
    ap.add_argument("--fixture", required=True)
    ap.add_argument("cases", nargs="*", choices=sorted(CASES) + [[]], default=[])
    A = ap.parse_args()
    failed = 0
    e.HARNESS, e.CASE = "wine", "warm-up"
    artefacts.clear(e.HARNESS, e.CASE)
    try:
        warm_up()
    except Failed as err:
        print("FAIL warm-up: %s" % err)
        return 1
    for name in A.cases or list(CASES):
        start = time.monotonic()
        e.CASE, e.Pane.made_in_case = name, 0
        artefacts.clear(e.HARNESS, name)
        try:
            result = CASES[name]()
        except Failed as err:
            print("FAIL %s: %s" % (name, err))
            failed += 1
            continue
        if result != SKIPPED:
            print("ok %s (%.0f s)" % (name, time.monotonic() - start))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

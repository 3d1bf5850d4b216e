#!/usr/bin/env python3
"""The Windows build (ruk.exe) under wine.

In tmux, beside the Linux build given the same keys, every screen compared cell for cell
(characters and VGA colours): a whole match with the winners file on disk, the name prompt's
editing keys, Ctrl+C's report. Then the console as the game found it, read by console_state.exe
before and after a game in one console, in tmux and in a wineconsole window under Xvfb, where
screenshots show each screen's colours, the screen re-placed when the window is resized, and the
take dialog's row blinking.

    windows_e2e.py --exe ruk.exe --state console_state.exe --linux ruk --fixture FILE [CASE...]

WINEPREFIX names the wine prefix to use. A case that cannot run here (no X display) is reported
as skipped, with the reason.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ruk_e2e as e  # noqa: E402
import x11  # noqa: E402

check, Failed = e.check, e.Failed
# wine's console draws the sixteen colours as ANSI numbers them (VGA 1 is blue, ANSI 1 red); the
# Linux build beside it draws 24-bit colour.
VGA_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]
VGA_RGB = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA), (0xAA, 0x00, 0x00),
           (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF),
           (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55),
           (0xFF, 0xFF, 0xFF)]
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

    def __init__(self, exe, env=None):
        e.Pane.__init__(self, shutil.which("wine"), dict(wine_env(), **(env or {})))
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
    return e.Pane(os.path.abspath(A.linux), {"TERM": "xterm-256color", "COLORTERM": "truecolor"}), WinePane(A.exe)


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


def game_between_states(folder):
    """For cmd /c: read the console, play a game in it, read it again."""
    state = windows_path(A.state)
    return "cd /d %s & %s before.txt & %s & %s after.txt" % (windows_path(folder), state, windows_path(A.exe), state)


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
# wine's console window draws a vertical scroll bar of this many pixels right of the cells.
SCROLL_BAR_PX = 17
WINDOW_SECONDS = 30.0


def table_entry(state, n):
    """Entry `n` of the colour table console_state.exe read (0x00BBGGRR) as (R, G, B)."""
    bgr = int(state.split("colours", 1)[1].split()[n], 16)
    return (bgr & 0xFF, (bgr >> 8) & 0xFF, bgr >> 16)


def pixel_at(line, rgb):
    """Where the RGB bytes `line` first hold the pixel `rgb` (at a pixel's start, not across
    two), in pixels; -1 where they do not."""
    at = line.find(rgb)
    while at >= 0 and at % 3:
        at = line.find(rgb, at + 1)
    return at // 3 if at >= 0 else -1


class WineConsoleWindow:
    """The game in a console window of wine's own (wineconsole), on an X display: its keys typed
    with xdotool, its cells read from screenshots. wineconsole hands the window to wine's
    console host and returns at once, so the window, not the process, says the game runs."""

    def __init__(self, display, command, cwd):
        self.display = display
        env = dict(display.env(), **wine_env())
        # A wine server left from games in a terminal has its desktop on no display: the window
        # would never show. It ends a few seconds after its last program.
        subprocess.run(["wineserver", "-w"], env=env, timeout=30, check=False)
        self.proc = subprocess.Popen(["wine", "wineconsole"] + command, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        wins = x11.wait_until(lambda: [w for w in display.top_windows() if w[3] > 100 and w[4] > 100],
                              "the wineconsole window", WINDOW_SECONDS, poll=0.1)
        self.window = max(wins, key=lambda w: w[3] * w[4])
        self.id, x, y, width, height = self.window
        # The window opens at 80x25 cells and a scroll bar.
        self.cell = ((width - SCROLL_BAR_PX) // e.COLS, height // e.ROWS)
        self.size = (width, height)
        display.xdotool("mousemove", str(x + width // 2), str(y + height // 2))
        display.xdotool("windowfocus", str(self.id))
        self.table = None

    def shot(self):
        _, x, y, width, height = self.window
        return self.display.screenshot_ppm((width, height, x, y))

    def key(self, *names):
        self.display.xdotool("key", "--delay", "30", *names)

    def type(self, text):
        self.display.xdotool("type", "--delay", "40", text)

    def resize(self, width, height):
        self.display.xdotool("windowsize", str(self.id), str(width), str(height))
        self.window = x11.wait_until(lambda: [w for w in self.display.top_windows()
                                              if w[0] == self.id and w[3:] == (width, height)],
                                     "the window at %dx%d" % (width, height), WINDOW_SECONDS)[0]

    def colours(self, n):
        """How colour `n` may look: VGA, or the table's own where wine kept it."""
        return {VGA_RGB[n], table_entry(self.table, n)}

    def rows_in(self, ppm, colours):
        """The screen rows (from 1) of the window where any cell shows a pixel of `colours`."""
        width, height, data = ppm
        cw, ch = self.cell
        right = (width - SCROLL_BAR_PX) // cw * cw
        patterns = [bytes(c) for c in colours]
        rows = set()
        for y in range(height // ch * ch):
            if y // ch + 1 in rows:
                continue
            line = bytes(data[y * width * 3:(y * width + right) * 3])
            if any(pixel_at(line, p) >= 0 for p in patterns):
                rows.add(y // ch + 1)
        return rows

    def first_column(self, ppm, colours):
        """The leftmost screen column (from 1) where a cell shows a pixel of `colours`, or None."""
        width, height, data = ppm
        cw, ch = self.cell
        right = (width - SCROLL_BAR_PX) // cw * cw
        found = []
        for y in range(height // ch * ch):
            line = bytes(data[y * width * 3:(y * width + right) * 3])
            found += [x // cw + 1 for x in (pixel_at(line, bytes(rgb)) for rgb in colours) if x >= 0]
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


def check_resize(w):
    """From the menu (colour 12 from row 10, column 30): a larger window shows the screen in its
    middle, one too small the request to enlarge it, and the first size the menu again."""
    width, height = w.size
    lit = w.colours(12)
    home = w.first_column(w.shot(), lit)
    check(home == 30, "the menu's light red starts in column %s, not 30" % home)
    w.resize(width + 20 * w.cell[0], height + 10 * w.cell[1])
    w.wait_rows(lambda rows: rows and min(rows) >= 10 + 4, lit, "the menu moved down in a larger window")
    moved = w.first_column(w.shot(), lit)
    check(moved == home + 10, "in a window 20 columns wider the menu starts in column %s, not %d" % (moved, home + 10))
    w.resize(width - 20 * w.cell[0], height - 5 * w.cell[1])
    grey = w.colours(7)
    w.wait_rows(lambda rows: rows == {1}, grey | lit, "only the request to enlarge the window, on row 1")
    w.resize(width, height)
    w.wait_rows(lambda rows: rows and min(rows) == 10, lit, "the menu back in place")


def case_wineconsole():
    """In a wineconsole window: the exact VGA white (and red, where wine draws the table it is
    given), the screen re-placed on a resize, the take dialog's row shown and hidden by the
    game's blink, and the console's state after the game."""
    folder = tempfile.mkdtemp(prefix="ruk-wineconsole-")
    shutil.copyfile(A.fixture, os.path.join(folder, "ruk.vek"))
    try:
        with x11.Display() as d:
            if not shutil.which("xdotool"):
                raise x11.XError("xdotool is not installed")
            try:
                w = WineConsoleWindow(d, ["cmd", "/c", game_between_states(folder)], folder)
            except TimeoutError as err:
                raise x11.XError(str(err))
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
    except x11.XError as err:
        print("skipped wineconsole: %s" % err)
        return SKIPPED
    finally:
        shutil.rmtree(folder, ignore_errors=True)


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
         "console_restored": case_console_restored, "wineconsole": case_wineconsole, "help": case_help}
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
    try:
        warm_up()
    except Failed as err:
        print("FAIL warm-up: %s" % err)
        return 1
    for name in A.cases or list(CASES):
        start = time.monotonic()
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

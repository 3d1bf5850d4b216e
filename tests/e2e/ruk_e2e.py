#!/usr/bin/env python3
"""The built ruk binary in a real terminal emulator: a detached tmux session of 80x25, or of
another size where a case says so.

Each case runs in its own tmux server (own socket), with a fresh temporary folder as the
working directory, and waits on what the screen shows, with a bound, never on sleeps alone.
ruk runs inside a shell script in the pane, so the exit status, the terminal modes before and
after (stty -g) and the shell prompt that follows can all be checked.

    ruk_e2e.py --ruk PATH [--fixture FILE] [--build DIR] CASE
    ruk_e2e.py --list     the cases, which tests/e2e/CMakeLists.txt runs every one of
"""

import argparse
import fcntl
import gzip
import os
import re
import shutil
import shlex
import signal
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import artefacts  # noqa: E402
from game_texts import finnish_words, texts  # noqa: E402

ROWS, COLS = 25, 80
POLL_SECONDS = 0.05
WAIT_SECONDS = 10.0
# A dissolve takes about a second, the title card's arrow about two.
SCENE_SECONDS = 15.0
PROMPT = "e2e$ "
# Where a failing case's panes leave their files: build-logs/e2e/HARNESS-CASE/PANE-WHAT (see
# artefacts.py).
HARNESS = "tmux"
CASE = "case"

MENU_ROWS = {1: 12, 2: 13, 3: 14, 4: 15, 5: 16}
MENU_TEXTS = {
    1: "   ALOITA PELI",
    2: "      IDEA",
    3: "MUITA VeK:N PELEJÄ",
    4: "10 VIIME VOITTAJAA",
    5: "     LOPETA",
}
# Any of them may be drawn.
FAREWELL_LINES = texts("kFarewellLines")
# What the screens of a match say, in each language the game speaks: the Finnish the game is
# given, written out here, and the English of the game's own table.
FINNISH = {
    "menu": MENU_TEXTS,
    "welcome": "Tervetuloa RUK-pelin pariin!",
    "ask1": "Pelaaja 1, kirjoita nimesi: ",
    "good1": "Se on hyvä nimi!",
    "name1_was": "Psst! 1:sen nimi oli ",
    "ask2": "Pelaaja 2, kirjoita nimesi:",
    "good2": "Sekin on hyvä nimi!",
    "status": "RUK - Vettola Studios productions 1998 - VUOROSSA : ",
    "choose_row": "Valitse rivi, ",
    "how_many": "Montako tältä riviltä otetaan pois? ",
    "take_top": "Haluatko varmasti ottaa tämän pois? ",
    "press_enter": "Paina Enteriä. Löydät sen avainpöydältäsi.. :)",
    "read_file": "LUE TEKSTITIEDOSTO! SIITÄ SAAT HYÖDYLLISTÄ LISÄINFOA!",
    "farewell_lines": FAREWELL_LINES,
    "play_others": "PELAA MYÖS MUITA VeK:N PELEJÄ!!!",
}


def english():
    """The texts of FINNISH as ruk --language=en shows them."""
    def one(name):
        return texts(name, "en")[0]
    return {
        "menu": dict(zip(MENU_ROWS, texts("kMenuEntries", "en"))),
        "welcome": one("kWelcome"),
        "ask1": one("kAskName1"),
        "good1": one("kGoodName1"),
        "name1_was": one("kName1Was"),
        "ask2": one("kAskName2"),
        "good2": one("kGoodName2"),
        "status": one("kStatus"),
        "choose_row": one("kChooseRow"),
        "how_many": texts("kHowMany", "en")[0][:-len("[1/2]")],
        "take_top": one("kTakeLastOfTop")[:-len("[Y/N]")],
        "press_enter": one("kPressEnter"),
        "read_file": one("kReadTheTextFile"),
        "farewell_lines": texts("kFarewellLines", "en"),
        "play_others": one("kPlayOtherGames").lstrip(),
    }
IDEA_ROWS = {
    3: " " * 19 + "PELIN IDEA:",
    5: "Peli on kaksinpeli. Pelissä on palikoita seuraavassa järjestyksessä:",
    6: "      ■      Vuorossa oleva pelaaja valitsee ensin rivin. Sitten hän",
    7: "     ■ ■     ottaa niin monta palikkaa siltä riviltä, kun",
    8: "    ■ ■ ■    haluaa. Mutta vain siltä riviltä. Se, kenelle",
    9: "   ■ ■ ■ ■   jää viimeinen palikka, häviää pelin.",
    10: "  ■ ■ ■ ■ ■  Simppeliä, eikös vain? Sitten vain pelaamaan..!",
}
COMING_ROWS = {
    3: " " * 19 + "Vettola Studiosin tulevia pelejä:",
    5: "SKY RAID - (valmistui 9.4.'98) Taistelu alieneita vastaan.",
    11: "mutta uskoisin, että ei. Tämän ilmestyminen EI ole varmaa!",
    14: " " * 9 + "Paina nappia A (ei mitä tahansa!!)",
}

# The VGA text colours as each colour mode puts them on the wire, in the form
# Screen.cells() reports them. 256 colours: the nearest entry of 16-255.
VGA_RGB = {4: (0xAA, 0, 0), 11: (0x55, 0xFF, 0xFF), 12: (0xFF, 0x55, 0x55), 14: (0xFF, 0xFF, 0x55)}
COLOR_MODES = {
    "256": ({"TERM": "xterm-256color"}, {4: ("p", 124), 11: ("p", 87), 12: ("p", 203), 14: ("p", 227)}),
    "truecolor": ({"TERM": "xterm-256color", "COLORTERM": "truecolor"},
                  {k: ("rgb",) + v for k, v in VGA_RGB.items()}),
    "16": ({"TERM": "xterm"}, {4: ("p", 1), 11: ("p", 14), 12: ("p", 9), 14: ("p", 11)}),
}


class Failed(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failed(message)


class Cell:
    __slots__ = ("ch", "fg", "bg", "blink")

    def __init__(self, ch, fg, bg, blink):
        self.ch, self.fg, self.bg, self.blink = ch, fg, bg, blink


def parse_capture(text, cols=COLS, rows_wanted=ROWS):
    """capture-pane -e output to rows of Cells. Colours: None (default), ("p", n) for a palette
    entry (the 16 ANSI colours as 0-15), ("rgb", r, g, b)."""
    fg = bg = None
    blink = False
    rows = []
    for line in text.split("\n")[:rows_wanted]:
        cells = []
        i = 0
        while i < len(line):
            c = line[i]
            if c == "\x1b":
                m = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
                if m:
                    fg, bg, blink = apply_sgr(m.group(1), fg, bg, blink)
                    i += m.end()
                    continue
                m = re.match(r"\x1b(\[[0-9;:?]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|.)", line[i:])
                i += m.end() if m else 1
                continue
            cells.append(Cell(c, fg, bg, blink))
            i += 1
        cells += [Cell(" ", fg, bg, blink) for _ in range(cols - len(cells))]
        rows.append(cells[:cols])
    while len(rows) < rows_wanted:
        rows.append([Cell(" ", None, None, False) for _ in range(cols)])
    return rows


# The game's black as each colour mode sends it; None would be the terminal's own background.
BLACK = (("p", 0), ("p", 16), ("rgb", 0, 0, 0))


def shows(cell):
    """A cell that shows anything: a glyph that is not blank, or a background that is not black."""
    return cell.ch != " " or cell.bg not in (None,) + BLACK


def apply_sgr(params, fg, bg, blink):
    p = [int(x) if x else 0 for x in re.split(r"[;:]", params)] if params else [0]
    i = 0
    while i < len(p):
        n = p[i]
        if n == 0:
            fg = bg = None
            blink = False
        elif n in (5, 6):
            blink = True
        elif n == 25:
            blink = False
        elif 30 <= n <= 37:
            fg = ("p", n - 30)
        elif 90 <= n <= 97:
            fg = ("p", n - 90 + 8)
        elif 40 <= n <= 47:
            bg = ("p", n - 40)
        elif 100 <= n <= 107:
            bg = ("p", n - 100 + 8)
        elif n == 39:
            fg = None
        elif n == 49:
            bg = None
        elif n in (38, 48) and i + 1 < len(p):
            if p[i + 1] == 5 and i + 2 < len(p):
                color = ("p", p[i + 2])
                i += 2
            elif p[i + 1] == 2 and i + 4 < len(p):
                color = ("rgb", p[i + 2], p[i + 3], p[i + 4])
                i += 4
            else:
                color = None
            if n == 38:
                fg = color
            else:
                bg = color
        i += 1
    return fg, bg, blink


class Pane:
    """One tmux server with one pane (80x25 unless `size` says otherwise) running an
    interactive shell in a temp folder. screen() and cells() are the game's 80x25 screen where
    the game places it in the window; window_screen() and window_cells() the whole window."""

    made_in_case = 0

    def __init__(self, ruk, env=None, size=(COLS, ROWS), label=None):
        self.ruk = os.path.abspath(ruk)
        self.cols, self.rows = size
        self.dir = tempfile.mkdtemp(prefix="ruk-e2e-")
        # What the pane's programs write, kept apart from the folder the game starts in.
        self.out_dir = tempfile.mkdtemp(prefix="ruk-e2e-out-")
        Pane.made_in_case += 1
        self.label = label or str(Pane.made_in_case)
        self.socket = "ruk-e2e-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])
        self.env = {"TERM": "xterm-256color"}
        self.env.update(env or {})
        self.server_env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.dir,
            "LANG": "C.UTF-8",
            "TMUX_TMPDIR": self.dir,
        }
        self.started = False
        self.watchdog = None
        self.screen_check = None  # called with every screen read

    # --- tmux ---------------------------------------------------------------------------

    def tmux(self, *args, check_rc=True):
        r = subprocess.run(["tmux", "-L", self.socket] + list(args), env=self.server_env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        if check_rc and r.returncode != 0:
            raise Failed("tmux %s: %s" % (" ".join(args), r.stderr.decode(errors="replace").strip()))
        return r.stdout.decode("utf-8", errors="replace")

    def start(self):
        conf = os.path.join(self.dir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g default-terminal %s\nset -g status off\nset -g escape-time 0\n" % self.env["TERM"])
        env_args = []
        for k, v in self.env.items():
            if k != "TERM":
                env_args += ["-e", "%s=%s" % (k, v)]
        shell = "env PS1='%s' sh -i" % PROMPT
        self.start_watchdog()
        subprocess.run(["tmux", "-L", self.socket, "-f", conf, "new-session", "-d", "-s", "e2e",
                        "-x", str(self.cols), "-y", str(self.rows), "-c", self.dir] + env_args +
                       [shell, ";", "set", "-gw", "window-size", "manual",
                        ";", "pipe-pane", "cat >> %s" % shlex.quote(self.output_path())],
                       env=self.server_env, check=True, timeout=10)
        self.started = True
        self.resize(self.cols, self.rows)
        size = self.tmux("display-message", "-p", "-t", "e2e", "#{pane_width}x#{pane_height}").strip()
        check(size == "%dx%d" % (self.cols, self.rows), "pane is %s, not %dx%d" % (size, self.cols, self.rows))
        self.wait_for(lambda s: any(r.startswith(PROMPT) for r in s), "the shell prompt", source=self.window_screen)

    def start_watchdog(self):
        """A test killed on its timeout runs no cleanup: this helper, in a session of its own,
        waits for the test's end (its pipe closes however the test dies) and then ends the
        tmux server, and ruk with it, and removes the folder."""
        self.watchdog = subprocess.Popen(
            ["sh", "-c", 'cat >/dev/null; tmux -L "$1" kill-server 2>/dev/null; rm -rf "$2" "$3"',
             "watchdog", self.socket, self.dir, self.out_dir],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=self.server_env, start_new_session=True)

    def close(self):
        if self.started:
            self.tmux("kill-server", check_rc=False)
        if self.watchdog:
            self.watchdog.stdin.close()
            self.watchdog.wait(timeout=10)
        shutil.rmtree(self.dir, ignore_errors=True)
        shutil.rmtree(self.out_dir, ignore_errors=True)

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        if exc[0] is not None and self.started:
            self.leave_artefacts(exc[1])
        self.close()
        return False

    def output_path(self):
        return os.path.join(self.out_dir, "output.txt")

    def leave_artefacts(self, error):
        """The window's text with and without its colours, and all the pane's programs wrote, in
        build-logs/e2e/; a failure's message gets their names and the rows of each colour."""
        def path(what):
            return artefacts.path_for(HARNESS, CASE, "%s-%s" % (self.label, what))
        try:
            plain = self.tmux("capture-pane", "-p", "-t", "e2e")
            coloured = self.tmux("capture-pane", "-p", "-e", "-t", "e2e")
        except (Failed, subprocess.SubprocessError) as err:
            note = "; the %s pane could not be read: %s" % (self.label, err)
        else:
            sys.stderr.write("--- window at failure ---\n%s\n" % plain)
            files = [artefacts.save_text(path("screen.txt"), plain),
                     artefacts.save_text(path("screen-e.txt"), coloured),
                     artefacts.save_copy(path("output.txt"), self.output_path())]
            rows = artefacts.cell_rows(parse_capture(coloured, self.cols, self.rows))
            note = artefacts.note(files, "pane %s: %s" % (self.label, artefacts.by_colour(rows)))
        if isinstance(error, Failed):
            error.args = (str(error) + note,)
        else:
            sys.stderr.write(note[2:] + "\n")

    # --- the program ------------------------------------------------------------------

    def copy_in(self, src, name):
        shutil.copyfile(src, os.path.join(self.dir, name))

    def path(self, name):
        return os.path.join(self.dir, name)

    # Seconds the terminal's modes may take to come back after ruk has ended: none, as ruk puts
    # them back itself before it ends.
    MODES_SETTLE_SECONDS = 0

    def run_ruk(self, limits="", args=(), cwd=None):
        """Starts ruk in the pane's shell; the script records the modes, the pid and the status.
        `limits` are ulimit options for ruk alone, set after its pid is written; `cwd` is the
        folder ruk starts in (the pane's own folder, which holds these records, by default)."""
        command = " ".join(shlex.quote(a) for a in [cwd or self.dir, self.ruk] + list(args))
        # The modes after: read once, or until they are the ones before, for at most the settle time.
        settle = int(self.MODES_SETTLE_SECONDS * 10)
        with open(self.path("run.sh"), "w") as f:
            f.write("stty -g > stty.before\n"
                    "sh -c 'echo $$ > ruk.pid; cd \"$0\" || exit 99; %s exec \"$@\"' %s\n"
                    "rc=$?\n"
                    "i=0\n"
                    "while stty -g > stty.after && ! cmp -s stty.before stty.after && [ $i -lt %d ]; do\n"
                    "  i=$((i + 1)); sleep 0.1\n"
                    "done\n"
                    "echo \"$rc\" > rc.txt\n"
                    "printf 'rc=%%s\\n' \"$rc\"\n" % ("ulimit %s;" % limits if limits else "", command, settle))
        self.type("sh run.sh")
        self.keys("Enter")

    def pid(self):
        self.wait_for(lambda s: os.path.exists(self.path("ruk.pid")), "ruk.pid")
        with open(self.path("ruk.pid")) as f:
            return int(f.read())

    def wait_exit(self, timeout=WAIT_SECONDS):
        """Waits for ruk to end and the shell prompt to come back; returns the exit status."""
        self.wait_for(lambda s: os.path.exists(self.path("rc.txt")), "ruk to exit", timeout)
        self.wait_for(self.prompt_at_cursor, "the shell prompt after ruk")
        with open(self.path("rc.txt")) as f:
            return int(f.read())

    def prompt_at_cursor(self, s=None):
        """The game leaves its screen standing, so the prompt is found by the cursor behind it."""
        x, y = self.cursor()
        w = self.window_screen()
        return x == len(PROMPT) and w[y][:len(PROMPT)] == PROMPT

    def resize(self, cols, rows):
        self.tmux("resize-window", "-t", "e2e", "-x", str(cols), "-y", str(rows))
        self.cols, self.rows = cols, rows

    def origin(self):
        """Window rows above the game's screen and columns left of it: it stands in the middle."""
        return max(0, (self.rows - ROWS) // 2), max(0, (self.cols - COLS) // 2)

    def end_report(self, timeout=WAIT_SECONDS):
        """Answers "Hit any key to return to system" and returns the exit status. Keys typed in
        the report's first moments are dropped on purpose, so the key is repeated until ruk ends."""
        self.wait_anywhere(r"^Hit any key to return to system", timeout)
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.path("rc.txt")):
            check(time.monotonic() < deadline, "ruk did not end after a key at the report")
            self.keys("x")
            time.sleep(0.3)
        return self.wait_exit()

    def quit_by_break(self):
        """Ctrl+C: "*Break*", the report's closing steps, exit status 0, and the shell's lines
        below the report."""
        self.keys("C-c")
        self.wait_anywhere(r"\*Break\*")
        check(self.end_report() == 0, "exit status after the break")
        check_shell_below_screen(self)

    def check_restored(self):
        """The terminal as ruk found it: same termios, cursor visible."""
        with open(self.path("stty.before")) as f:
            before = f.read()
        with open(self.path("stty.after")) as f:
            after = f.read()
        check(before == after, "terminal modes not restored:\n before %s after  %s" % (before, after))
        check(self.cursor_visible(), "cursor hidden after exit")

    # --- input and screen ----------------------------------------------------------------

    def keys(self, *names):
        self.tmux("send-keys", "-t", "e2e", *names)

    def type(self, text):
        self.tmux("send-keys", "-t", "e2e", "-l", text)

    def window_screen(self):
        text = self.tmux("capture-pane", "-p", "-t", "e2e")
        rows = text.split("\n")[:self.rows]
        rows += [""] * (max(self.rows, ROWS) - len(rows))
        return [r.ljust(max(self.cols, COLS)) for r in rows]

    def window_cells(self):
        return parse_capture(self.tmux("capture-pane", "-p", "-e", "-t", "e2e"), max(self.cols, COLS),
                             max(self.rows, ROWS))

    def screen(self):
        top, left = self.origin()
        s = [r[left:left + COLS] for r in self.window_screen()[top:top + ROWS]]
        if self.screen_check:
            self.screen_check(s)
        return s

    def cells(self):
        top, left = self.origin()
        return [r[left:left + COLS] for r in self.window_cells()[top:top + ROWS]]

    def around_screen(self, cells=None):
        """The window cells outside the game's screen, as (row, col, Cell), counted from 1."""
        cells = cells or self.window_cells()
        top, left = self.origin()
        return [(r + 1, c + 1, cells[r][c]) for r in range(self.rows) for c in range(self.cols)
                if not (top <= r < top + ROWS and left <= c < left + COLS)]

    def cursor(self):
        """(column, row) of the cursor, counted from 0."""
        x, y = self.tmux("display-message", "-p", "-t", "e2e", "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def cursor_visible(self):
        return self.tmux("display-message", "-p", "-t", "e2e", "#{cursor_flag}").strip() == "1"

    def wait_for(self, pred, what, timeout=WAIT_SECONDS, source=None):
        source = source or self.screen
        deadline = time.monotonic() + timeout
        while True:
            value = source()
            if pred(value):
                return value
            if time.monotonic() > deadline:
                raise Failed("timed out after %.1f s waiting for %s" % (timeout, what))
            time.sleep(POLL_SECONDS)

    def wait_text(self, row, col, text, timeout=WAIT_SECONDS):
        """Waits until `text` stands at (row, col), both counted from 1."""
        return self.wait_for(lambda s: s[row - 1][col - 1:col - 1 + len(text)] == text,
                             "%r at %d,%d" % (text, row, col), timeout)

    def wait_anywhere(self, pattern, timeout=WAIT_SECONDS):
        rx = re.compile(pattern)
        return self.wait_for(lambda s: any(rx.search(r) for r in s), "/%s/ on screen" % pattern, timeout)

    def stays(self, pred, seconds, source=None):
        """The screen keeps satisfying `pred` for `seconds` (a bounded negative check)."""
        source = source or self.screen
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            s = source()
            if not pred(s):
                return False
            time.sleep(POLL_SECONDS)
        return True


class Client:
    """A tmux client attached to a Pane's session from a terminal of its own (an 80x25 pane of a
    tmux server of its own), as a player far away attaches over ssh: the screen it shows and the
    keys typed into it."""

    def __init__(self, pane, name):
        self.socket = "%s-%s" % (pane.socket, name)
        self.env = pane.server_env
        conf = os.path.join(pane.dir, "%s.conf" % name)
        with open(conf, "w") as f:
            f.write("set -g status off\nset -g escape-time 0\nset -g default-terminal tmux-256color\n")
        # Its own server sets TMUX; the client inside it is meant to attach all the same.
        attach = "unset TMUX; exec tmux -L %s attach -t e2e" % shlex.quote(pane.socket)
        subprocess.run(["tmux", "-L", self.socket, "-f", conf, "new-session", "-d", "-s", "c", "-x", str(COLS),
                        "-y", str(ROWS), "sh", "-c", attach], env=self.env, check=True, timeout=10)

    def tmux(self, *args):
        r = subprocess.run(["tmux", "-L", self.socket] + list(args), env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        check(r.returncode == 0, "tmux %s: %s" % (" ".join(args), r.stderr.decode(errors="replace").strip()))
        return r.stdout.decode("utf-8", errors="replace")

    def screen(self):
        rows = self.tmux("capture-pane", "-p", "-t", "c").split("\n")[:ROWS]
        return [r.ljust(COLS) for r in rows + [""] * (ROWS - len(rows))]

    def keys(self, *names):
        self.tmux("send-keys", "-t", "c", *names)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)


# --- steps shared by the cases ---------------------------------------------------------

def check_shell_below_screen(p):
    """After ruk ends, run.sh writes "rc=N" where the cursor was left and its prompt on the row
    after: that must be the row right below the last one showing anything, the screen above it
    whole and nothing of it below."""
    w, cells = p.window_screen(), p.window_cells()
    rc_rows = [r for r in range(p.rows) if w[r].startswith("rc=")]
    check(len(rc_rows) == 1, "no single rc= line:\n" + "\n".join(w))
    r = rc_rows[0]
    check(w[r].rstrip() == "rc=%s" % w[r][3:].split()[0], "the rc= line shares its row with the screen: %r" % w[r])
    check(r == 0 or any(shows(c) for c in cells[r - 1]), "row %d above the shell's line shows nothing" % r)
    below = [k for k in range(r + 2, p.rows) if any(shows(c) for c in cells[k])]
    check(not below, "rows below the shell's lines show something (%s): the cursor was not left below "
          "the screen\n%s" % (below, "\n".join(w)))


def check_black_around(p, what):
    """Every window cell around the game's screen blank and black (not the terminal's own colour)."""
    wrong = [(r, c, cell.ch, cell.bg) for r, c, cell in p.around_screen() if cell.ch != " " or cell.bg not in BLACK]
    check(not wrong, "%s: %d cells around the screen not blank and black, first %s" % (what, len(wrong), wrong[:3]))

def process_state(pid):
    """The state letter of a process ("T" stopped), or "gone"."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return "gone"


def is_title(s):
    return s[12][27:42] == "VETTOLA STUDIOS"


def is_menu(s, say=FINNISH):
    return all(s[MENU_ROWS[k] - 1][26:26 + len(t)] == t for k, t in say["menu"].items())


def to_menu(p, limits="", cwd=None, args=(), say=FINNISH):
    p.run_ruk(limits, args=args, cwd=cwd)
    p.wait_for(is_title, "the title screen")
    check(not p.cursor_visible(), "cursor visible on the title screen")
    p.keys("x")
    p.wait_for(lambda s: is_menu(s, say), "the main menu")


def highlighted(p, cells=None, say=FINNISH):
    """The menu entries drawn in the colour of "M E N U" (colour 12), told by each entry's first
    letter: a blank's colour says nothing."""
    cells = cells or p.cells()
    menu_fg = cells[9][31].fg  # the "M"
    first = {k: 26 + len(t) - len(t.lstrip()) for k, t in say["menu"].items()}
    return [k for k, r in MENU_ROWS.items() if cells[r - 1][first[k]].fg == menu_fg]


def wait_highlight(p, entry, say=FINNISH):
    p.wait_for(lambda c: highlighted(p, c, say) == [entry], "menu entry %d highlighted" % entry, source=p.cells)


def choose(p, entry, current=1, say=FINNISH):
    """Moves the highlight from `current` to `entry` with Down and presses Enter."""
    for _ in range((entry - current) % 5):
        p.keys("Down")
    wait_highlight(p, entry, say)
    p.keys("Enter")


# --- cases -------------------------------------------------------------------------------

def case_title_menu(a):
    with Pane(a.ruk) as p:
        p.run_ruk()
        # The band of colour passes down the rows: each shows in its turn.
        p.wait_for(is_title, "the title screen")
        p.wait_text(14, 28, "  PRODUCTIONS")
        p.wait_text(15, 28, "     1998")
        p.wait_for(lambda s: s[9][29:41].strip() != "", "the logo on row 10")
        check(p.stays(lambda s: not is_menu(s), 0.5), "the title left by itself")
        p.keys("Enter")  # consumed by the title: opens the menu, does not start entry 1
        s = p.wait_for(is_menu, "the main menu")
        check(s[8][24:37] == "        R U K" and s[9][24:38] == "       M E N U", "menu heading: %r %r" % (s[8], s[9]))
        p.wait_text(4, 28, "VETTOLA STUDIOS")
        wait_highlight(p, 1)
        check(p.stays(is_menu, 0.5), "the title's Enter started entry 1")
        check(not p.cursor_visible(), "cursor visible on the menu")
        p.quit_by_break()
        p.check_restored()


def case_menu_keys(a):
    with Pane(a.ruk) as p:
        to_menu(p)
        wait_highlight(p, 1)
        for key, entry in [("Up", 5), ("Down", 1), ("Down", 2), ("Down", 3), ("Down", 4), ("Down", 5),
                           ("Down", 1), ("Up", 5), ("Up", 4)]:
            p.keys(key)
            wait_highlight(p, entry)
        # Keys that are not arrows or Enter change nothing; several arrows at once all count.
        p.keys("H", "P", "Escape", "Left", "Right", "9")
        check(p.stays(lambda s: is_menu(s), 0.4), "a plain key left the menu")
        wait_highlight(p, 4)
        p.keys("Down", "Down", "Down")
        wait_highlight(p, 2)
        p.quit_by_break()


def case_colors(a):
    """The VGA palette in each colour mode: heading colour 14, "M E N U" and highlight 12,
    the other entries 4."""
    for mode, (env, want) in COLOR_MODES.items():
        with Pane(a.ruk, env) as p:
            to_menu(p)
            wait_highlight(p, 1)
            c = p.cells()
            got = {14: c[8][32].fg, 12: c[9][31].fg, "hl": c[11][29].fg, 4: c[12][32].fg}
            check(got[14] == want[14] and got[12] == want[12] and got["hl"] == want[12] and got[4] == want[4],
                  "%s colours: got %s, want 14=%s 12=%s 4=%s" % (mode, got, want[14], want[12], want[4]))
            check(all(c[r][x].bg in (None, ("p", 0), ("p", 16), ("rgb", 0, 0, 0))
                      for r in range(8, 16) for x in range(26, 45)), "%s: menu background not black" % mode)
            p.keys("C-c")
            p.wait_anywhere(r"\*Break\*")
            p.end_report()


def case_idea(a):
    with Pane(a.ruk) as p:
        to_menu(p)
        choose(p, 2)
        for row, text in IDEA_ROWS.items():
            p.wait_text(row, 1, text, SCENE_SECONDS)
        s = p.screen()
        check(not is_menu(s), "menu still shown under the idea screen")
        check(all(s[r - 1].strip() == "" for r in (1, 2, 4) + tuple(range(11, 26))),
              "stray text on the idea screen:\n" + "\n".join(s))
        p.keys("Down")  # any key, an extended one too
        p.wait_for(is_menu, "the menu after the idea screen", SCENE_SECONDS)
        wait_highlight(p, 2)
        p.quit_by_break()


def case_coming_games(a):
    with Pane(a.ruk) as p:
        to_menu(p)
        choose(p, 3)
        for row, text in COMING_ROWS.items():
            p.wait_text(row, 1, text, SCENE_SECONDS)
        on_screen = lambda s: s[13][9:43] == COMING_ROWS[14][9:]
        for key in ["Enter", "Escape", "Space", "b", "Down"]:
            p.keys(key)
        check(p.stays(on_screen, 0.6), "a key other than a/A left the coming-games screen")
        p.keys("A")
        p.wait_for(is_menu, "the menu after A", SCENE_SECONDS)
        wait_highlight(p, 3)
        p.keys("Enter")
        p.wait_for(on_screen, "the coming-games screen again", SCENE_SECONDS)
        p.keys("a")
        p.wait_for(is_menu, "the menu after a", SCENE_SECONDS)
        p.quit_by_break()


def case_farewell(a):
    with Pane(a.ruk) as p:
        to_menu(p)
        p.keys("Up")
        wait_highlight(p, 5)
        p.keys("Enter")
        rc = p.wait_exit(SCENE_SECONDS)
        check(rc == 0, "farewell exit status %d" % rc)
        s = p.screen()
        c = p.cells()
        check(s[2].rstrip() == "    LUE TEKSTITIEDOSTO! SIITÄ SAAT HYÖDYLLISTÄ LISÄINFOA!", "row 3: %r" % s[2])
        check(s[4][:4] == "    " and s[4][4:].rstrip() in FAREWELL_LINES, "row 5: %r" % s[4])
        check(s[22].rstrip() == " " * 17 + "PELAA MYÖS MUITA VeK:N PELEJÄ!!!", "row 23: %r" % s[22])
        # The cursor went below the last row showing anything: the shell writes after the screen.
        check(s[23].startswith("rc=0"), "the shell's first line is not on row 24: %r" % s[23])
        check(s[24].startswith(PROMPT), "the shell prompt does not follow on row 25: %r" % s[24])
        check(c[22][17].blink and c[22][17].fg == COLOR_MODES["256"][1][11], "row 23 not blinking light cyan")
        check(not c[2][4].blink, "row 3 blinking")
        blank = (1, 2, 4) + tuple(range(7, 23))
        check(all(s[r - 1].strip() == "" for r in blank), "stray text on the farewell screen:\n" + "\n".join(s))
        p.check_restored()


def play_to_victory(p, current=1, snaps=None, say=FINNISH):
    """From the menu (`current` highlighted) through setup and a whole match, to the victory
    screen: Pöllö wins. Each turn screen's text goes into `snaps` when given."""
    to_first_turn(p, current, say)
    status = say["status"]
    # Each row taken whole, bottom up: Anna takes rows 5, 3 and the last block, and so loses.
    moves = [("Anna", "5", "5", "[1-5]"), ("Pöllö", "4", "4", "[1-4]"), ("Anna", "3", "3", "[1-3]"),
             ("Pöllö", "2", "2", "[1/2]"), ("Anna", "1", "y", "[Y/N]")]
    for name, row, answer, question in moves:
        s = p.wait_text(1, 1, status + name, SCENE_SECONDS)
        s = p.wait_text(15, 26, "%s%s..." % (say["choose_row"], name.upper().replace("Ö", "ö")))
        if snaps is not None:
            snaps["turn %s %s" % (name, row)] = s
        r = int(row)
        blocks = s[4 + 2 * r - 1][36 - 2 * r + 3::4][:r]
        check(blocks == "█" * r, "row %d before the take: %r" % (r, s[4 + 2 * r - 1]))
        p.type(row)
        s = p.wait_for(lambda s: question in s[15], "the question %s" % question)
        if r == 5:
            # The game draws the blink itself: the chosen row is hidden and shown in turn.
            p.wait_for(lambda s: BOTTOM_ROW(s).strip() == "", "the chosen row hidden by its blink")
            p.wait_for(lambda s: BOTTOM_ROW(s) == BOTTOM_BLOCKS, "the chosen row shown again")
        check(s[15][19:].startswith((say["how_many"] if r > 1 else say["take_top"]) + question), "row 16: %r" % s[15])
        p.type(answer)
        p.wait_for(lambda s: question not in s[15], "the take")
    p.wait_text(10, 20, "CONGRATULATIONS!!!", SCENE_SECONDS)
    p.wait_for(lambda s: s[9].strip() == "", "CONGRATULATIONS!!! hidden by its blink")


# The pyramid's bottom row on a take dialog's screen, and its five blocks.
BOTTOM_ROW = lambda s: s[13][29:46]
BOTTOM_BLOCKS = "█   █   █   █   █"


def to_first_turn(p, current=1, say=FINNISH):
    """From the menu (`current` highlighted) through setup, Anna and Pöllö, to the first turn."""
    choose(p, 1, current, say)
    p.wait_text(11, 28, say["welcome"], SCENE_SECONDS)
    p.keys("x")
    p.wait_text(5, 10, say["ask1"], SCENE_SECONDS)
    check(p.cursor_visible(), "cursor hidden during name entry")
    p.type("  Anna ")
    p.wait_text(5, 39, "  Anna ")
    p.keys("Enter")
    p.wait_text(7, 10, say["good1"])
    check(not p.cursor_visible(), "cursor visible after name entry")
    p.keys("x")
    p.wait_text(4, 10, say["name1_was"] + "ANNA!")
    p.wait_text(5, 10, say["ask2"])
    p.type("Pöllö")  # UTF-8 in, code page 437 bytes in the file
    p.wait_text(5, 39, "Pöllö")
    p.keys("Enter")
    p.wait_text(7, 10, say["good2"])
    p.keys("x")
    p.wait_text(8, 1, "THANX 4 THE NAMEZ!")
    p.keys("x")
    p.wait_text(10, 10, "TO THE GAME OF THE GAME OF THE GAME!", SCENE_SECONDS)
    p.keys("x")


def case_match(a):
    """A whole match: names, takes, victory, the winners list, and the file on disk."""
    play_match(a)


def case_match_80x24(a):
    """The same match in 80x24, the size most terminals open at: it plays with row 25 left out,
    and rows 1-24 of every screen are those of 80x25."""
    full = play_match(a)
    cut = play_match(a, (80, 24))
    check(sorted(full) == sorted(cut), "other screens: %s, %s" % (sorted(full), sorted(cut)))
    # The logo's text shows only where its colours are not black at that moment.
    logo = set("█▀▄ VETTOLA STUDIOS PRODUCTIONS 1998")
    for name, s in full.items():
        for r in range(24):
            same = cut[name][r] == s[r] or set(cut[name][r]) <= logo and set(s[r]) <= logo
            check(same, "%s, row %d in 80x24:\n %r\nin 80x25:\n %r" % (name, r + 1, cut[name][r], s[r]))


def case_shared_game(a):
    """Two players far apart share one game: it runs in tmux and both attach to its session, as
    two ssh logins would. Both clients show the game's screens as the session holds them, and
    keys typed into either act."""
    with Pane(a.ruk) as p:
        to_menu(p)
        clients = [Client(p, "ann"), Client(p, "bob")]
        try:
            def both_show(pred, what):
                """The session's screen is what `pred` wants, and both clients show it."""
                p.wait_for(lambda game: pred(game) and all(c.screen() == game for c in clients),
                           "both clients showing " + what)

            ann, bob = clients
            both_show(is_menu, "the menu")
            ann.keys("Down")
            p.wait_for(lambda c: highlighted(p, c) == [2], "entry 2 highlighted by Ann's key", source=p.cells)
            bob.keys("Enter")
            both_show(lambda s: s[2].startswith(" " * 19 + "PELIN IDEA:") and s[9].startswith("  ■ ■ ■ ■ ■"),
                      "the rules opened by Bob's Enter")
            ann.keys("x")
            both_show(is_menu, "the menu after Ann's key")
            bob.keys("C-c")
            both_show(lambda s: any(r.startswith("Hit any key to return to system") for r in s),
                      "the report of Bob's Ctrl+C")
            # Keys of the report's first moments are dropped on purpose: Ann presses until it ends.
            deadline = time.monotonic() + WAIT_SECONDS
            while not os.path.exists(p.path("rc.txt")):
                check(time.monotonic() < deadline, "ruk did not end on Ann's key at the report")
                ann.keys("x")
                time.sleep(0.3)
            check(p.wait_exit() == 0, "exit status after Ann's key at the report")
        finally:
            for c in clients:
                c.close()
        p.check_restored()


def case_english(a):
    """ruk --language=en: the menu, the rules, the coming games and a whole match to the farewell,
    every screen read without a word of the Finnish texts, the English standing where the Finnish
    does; the winners file written in the same format."""
    en = english()
    finnish = finnish_words()

    def no_finnish(s):
        for r, row in enumerate(s):
            seen = finnish.intersection(re.findall(r"[^\W\d_]{3,}", row))
            check(not seen, "Finnish %s on row %d: %r" % (sorted(seen), r + 1, row))

    def check_rows(s, first, lines, what):
        for k, line in enumerate(lines):
            check(s[first - 1 + k].rstrip() == line.rstrip(), "%s, row %d: %r" % (what, first + k, s[first - 1 + k]))

    with Pane(a.ruk) as p:
        p.screen_check = no_finnish
        to_menu(p, args=["--language=en"], say=en)
        choose(p, 2, 1, en)
        s = p.wait_text(3, 20, texts("kIdeaHeadline", "en")[0], SCENE_SECONDS)
        check_rows(s, 5, texts("kIdeaLines", "en"), "the rules")
        p.keys("x")
        p.wait_for(lambda s: is_menu(s, en), "the menu after the rules", SCENE_SECONDS)
        choose(p, 3, 2, en)
        s = p.wait_text(14, 10, texts("kPressA", "en")[0], SCENE_SECONDS)
        check(s[2][19:].rstrip() == texts("kComingGamesHeadline", "en")[0], "the coming games' row 3: %r" % s[2])
        check_rows(s, 5, texts("kComingGamesLines", "en"), "the coming games")
        p.keys("x")
        check(p.stays(lambda s: texts("kPressA", "en")[0] in s[13], 0.3), "a key other than a left")
        p.keys("a")
        p.wait_for(lambda s: is_menu(s, en), "the menu after the coming games", SCENE_SECONDS)
        p.quit_by_break()
    play_match(a, args=["--language=en"], say=en, screen_check=no_finnish)


def play_match(a, size=(COLS, ROWS), args=(), say=FINNISH, screen_check=None):
    """The whole match in a window of `size`, ruk started with `args`, its screens saying what
    `say` has; the text of its screens at named moments. `screen_check` sees every screen read."""
    with open(a.fixture, "rb") as f:
        fixture = f.read()
    old = fixture.split(b"\r\n")[:10]
    snaps = {}
    with Pane(a.ruk, size=size) as p:
        p.screen_check = screen_check
        p.copy_in(a.fixture, "ruk.vek")
        to_menu(p, args=args, say=say)
        snaps["menu"] = p.wait_text(4, 28, "VETTOLA STUDIOS")
        play_to_victory(p, snaps=snaps, say=say)
        p.wait_text(12, 10, "Wow, PöLLö! You've beaten ANNA in  R U K !")
        s = p.wait_text(15, 10, "Would you like to see last 10 winners in RUK? [Y/N]")
        snaps["victory"] = s[:9] + [""] + s[10:]  # CONGRATULATIONS!!! blinks: its row by chance
        p.type("Y")  # only lower case answers
        check(p.stays(lambda s: "Would you like to see last 10 winners" in s[14], 0.4), "Y answered the question")
        p.type("y")
        p.wait_text(6, 10, "LAST 10 WINNERS IN", SCENE_SECONDS)
        shown = ["Pöllö"] + [n.decode("cp437") for n in old[:9]]
        s = p.wait_for(lambda s: [s[8 + k][19:19 + len(n) + 1] for k, n in enumerate(shown)] ==
                       [n + " " for n in shown], "the ten names")
        check(s[5][43] == ":", "row 6: %r" % s[5])
        p.wait_text(22, 10, say["press_enter"])
        # The newest name blinks, drawn by the game, and alone; no cell uses the terminal's blink.
        newest = lambda s: s[8][19:25]
        p.wait_for(lambda s: newest(s).strip() == "" and s[9][19:19 + len(shown[1])] == shown[1],
                   "the newest name hidden by its blink")
        snaps["winners"] = p.wait_for(lambda s: newest(s) == "Pöllö ", "the newest name shown again")
        check(not any(cell.blink for row in p.cells() for cell in row), "the terminal's blink attribute in use")
        with open(p.path("ruk.vek"), "rb") as f:
            on_disk = f.read()
        want = b"P\x94ll\x94\r\n" + b"".join(n + b"\r\n" for n in old[:9])
        check(on_disk == want, "ruk.vek on disk:\n got  %r\n want %r" % (on_disk, want))
        p.keys("x", "Escape")
        check(p.stays(lambda s: "LAST 10 WINNERS IN" in s[5], 0.4), "a key other than Enter left the list")
        p.keys("Enter")
        p.wait_for(lambda s: is_menu(s, say), "the menu after the list")
        wait_highlight(p, 1, say)
        p.keys("Up")
        wait_highlight(p, 5, say)
        p.keys("Enter")
        check(p.wait_exit(SCENE_SECONDS) == 0, "exit status after the match")
        check_shell_below_screen(p)
        # The farewell's rows 2-23 stand right above the shell's "rc=0" (in 80x24 the shell's
        # prompt scrolls row 1 away); its line drawn by chance left out.
        w = p.window_screen()
        rc = [r for r in range(p.rows) if w[r].startswith("rc=")][0]
        check(rc >= 22, "the farewell's rows do not all stand above the shell's line")
        farewell = [r[:COLS] for r in w[rc - 22:rc]]  # rows 2-23
        check(farewell[1].rstrip() == "    " + say["read_file"], "the farewell's row 3: %r" % farewell[1])
        check(farewell[3][4:].rstrip() in say["farewell_lines"], "the farewell's row 5: %r" % farewell[3])
        check(farewell[21].strip() == say["play_others"], "the farewell's row 23: %r" % farewell[21])
        snaps["farewell"] = [r if k != 3 else "" for k, r in enumerate(farewell)] + [""] * 3
        check(not any("RUK needs" in r for r in p.window_screen()), "the request to enlarge")
        p.check_restored()
    return snaps


def case_disk_full(a):
    """A save that cannot write its bytes: "Disk full", the old file whole, the terminal restored."""
    with open(a.fixture, "rb") as f:
        fixture = f.read()
    with Pane(a.ruk) as p:
        p.copy_in(a.fixture, "ruk.vek")
        to_menu(p, "-f 0")  # a file-size limit of nothing: the first write of the save fails
        play_to_victory(p)
        p.type("y")
        p.wait_anywhere(r"^Disk full in module RUK      at address [0-9A-F]{4}:[0-9A-F]{4}\s*$", SCENE_SECONDS)
        check(p.end_report() == 0, "exit status after the report")
        with open(p.path("ruk.vek"), "rb") as f:
            check(f.read() == fixture, "ruk.vek changed by the failed save")
        left = [n for n in os.listdir(p.dir) if n.startswith("ruk.vek.tmp")]
        check(not left, "temporary files left: %s" % left)
        p.check_restored()


def held_lock_case(how):
    """Another process holds the winners lock (the folder's) when "y" is pressed: the game waits
    for it, and Ctrl+C or SIGTERM end that wait at once; the file stays as it was, no lock file
    is left in the folder and the terminal is restored."""
    def run(a):
        fixture = read_bytes(a.fixture)
        with Pane(a.ruk) as p:
            p.copy_in(a.fixture, "ruk.vek")
            to_menu(p)
            play_to_victory(p)
            folder = os.open(p.dir, os.O_RDONLY)
            try:
                fcntl.flock(folder, fcntl.LOCK_EX)
                p.type("y")
                check(p.stays(lambda s: "Would you like to see last 10 winners" in s[14], 1.0),
                      "the game went on with the lock held")
                if how == "break":
                    p.quit_by_break()
                else:
                    os.kill(p.pid(), signal.SIGTERM)
                    rc = p.wait_exit()
                    check(rc == 128 + signal.SIGTERM, "exit status %d after SIGTERM in the wait" % rc)
            finally:
                os.close(folder)
            check(read_bytes(p.path("ruk.vek")) == fixture, "ruk.vek changed")
            left = sorted(n for n in os.listdir(p.dir) if n.startswith("ruk.vek"))
            check(left == ["ruk.vek"], "beside ruk.vek: %s" % left)
            p.check_restored()
    return run


# Ctrl+C and SIGTERM must act within this while the winners file is read, however long it is.
HUGE_FILE_BOUND = 1.0
TIB, GIB = 1 << 40, 1 << 30


def lock_is_free(folder):
    fd = os.open(folder, os.O_RDONLY)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False
    finally:
        os.close(fd)


def reading_position(pid, path):
    """How far ruk has read `path`; None while it does not have it open."""
    fd_dir = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fd_dir):
            if os.readlink(os.path.join(fd_dir, fd)) == path:
                with open("/proc/%d/fdinfo/%s" % (pid, fd)) as f:
                    return int(f.readline().split()[1])
    except OSError:
        pass
    return None


def wait_reading(p, pid, path):
    p.wait_for(lambda pos: pos, "ruk reading %s" % path, source=lambda: reading_position(pid, path))


def write_no_separators(path, size):
    """`size` bytes of one item with no separator, written out (no holes), as cheaply as it goes."""
    block = b"A" * (64 << 20)
    with open(path, "wb") as f:
        for _ in range(size // len(block)):
            f.write(block)


def timed(what, wait):
    started = time.monotonic()
    result = wait()
    print("%s: %.3f s" % (what, time.monotonic() - started))
    return result


def case_huge_winners_file(a):
    """A winners file far too long to read: a terabyte of holes (sparse) reports "Input past end
    of file" at once; during the load of 4 GiB without a separator Ctrl+C gives the report, and
    SIGTERM and a hangup end the game, each at once. The folder's lock is free while the report stands, the
    file stays as it was, the terminal is restored."""
    with Pane(a.ruk) as p:
        vek = p.path("ruk.vek")
        with open(vek, "wb") as f:
            f.truncate(TIB)
        check(os.stat(vek).st_blocks == 0, "the terabyte file is not sparse here")
        to_menu(p)
        play_to_victory(p)
        p.type("y")
        timed("a terabyte of holes to its report", lambda: p.wait_anywhere(
            r"^Input past end of file in module RUK      at address [0-9A-F]{4}:[0-9A-F]{4}\s*$", HUGE_FILE_BOUND))
        p.wait_anywhere(r"^Hit any key to return to system")
        check(lock_is_free(p.dir), "the lock is held while the report stands")
        check(p.end_report() == 0, "exit status after the report")
        check(os.stat(vek).st_size == TIB and os.stat(vek).st_blocks == 0, "the terabyte file changed")
        p.check_restored()
        os.remove(vek)

        if shutil.disk_usage(p.dir).free < 6 * GIB:
            print("skipped: the 4 GiB file needs 6 GiB free beside it")
            return SKIPPED
        write_no_separators(vek, 4 * GIB)
        os.remove(p.path("rc.txt"))
        to_menu(p)
        play_to_victory(p)
        pid = p.pid()
        p.type("y")
        wait_reading(p, pid, vek)
        p.keys("C-c")
        timed("Ctrl+C in the load of 4 GiB to *Break*", lambda: p.wait_anywhere(r"\*Break\*", HUGE_FILE_BOUND))
        p.wait_anywhere(r"^Hit any key to return to system")
        check(lock_is_free(p.dir), "the lock is held while the report stands")
        check(p.end_report() == 0, "exit status after the break")
        check(os.stat(vek).st_size == 4 * GIB, "the 4 GiB file changed")
        p.check_restored()

        os.remove(p.path("rc.txt"))
        to_menu(p)
        pid = p.pid()
        choose(p, 4)
        wait_reading(p, pid, vek)
        os.kill(pid, signal.SIGTERM)
        timed("SIGTERM in the load of 4 GiB to the end", lambda: p.wait_for(
            lambda s: os.path.exists(p.path("rc.txt")), "ruk to end", HUGE_FILE_BOUND))
        rc = p.wait_exit()
        check(rc == 128 + signal.SIGTERM, "exit status %d after SIGTERM in the load" % rc)
        p.check_restored()

        # The terminal hangs up (its window closed) during the load: the game ends.
        os.remove(p.path("rc.txt"))
        to_menu(p)
        pid = p.pid()
        choose(p, 4)
        wait_reading(p, pid, vek)
        p.tmux("kill-server")
        p.started = False
        # Ended: gone, or a zombie where nothing reaps the orphan.
        timed("a hangup in the load of 4 GiB to the end", lambda: p.wait_for(
            lambda st: st in ("gone", "Z"), "ruk to end", HUGE_FILE_BOUND, source=lambda: process_state(pid)))


def case_no_winners_file(a):
    """A game with neither a start folder's file nor one to make the player's from (a copy away
    from its source tree) reports the file missing, and makes none."""
    folder = tempfile.mkdtemp(prefix="ruk-e2e-lone-")
    try:
        no_winners_file(lone_copy(a.ruk, folder))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def no_winners_file(ruk):
    with Pane(ruk) as p:
        to_menu(p)
        choose(p, 4)
        p.wait_anywhere(r"^File not found in module RUK      at address [0-9A-F]{4}:[0-9A-F]{4}\s*$", SCENE_SECONDS)
        s = p.wait_anywhere(r"^Hit any key to return to system")
        check(p.stays(lambda s: not os.path.exists(p.path("rc.txt")), 0.5), "ended before a key")
        row = next(i for i, r in enumerate(s) if r.startswith("File not found"))
        check(s[row + 1].strip() == "" and s[row + 2].startswith("Hit any key"), "report layout:\n" + "\n".join(s))
        check(not any("LAST 10 WINNERS" in r for r in s), "the list title was drawn")
        check(p.end_report() == 0, "exit status after the report")
        check(not os.path.exists(p.path("ruk.vek")), "the failed load created ruk.vek")
        s = p.screen()
        check(any(r.startswith("File not found") for r in s), "the report did not stay standing")
        p.check_restored()


def case_break_in_name(a):
    with Pane(a.ruk) as p:
        to_menu(p)
        choose(p, 1)
        p.wait_text(11, 28, "Tervetuloa RUK-pelin pariin!", SCENE_SECONDS)
        p.keys("x")
        p.wait_text(5, 10, "Pelaaja 1, kirjoita nimesi: ", SCENE_SECONDS)
        p.type("Anna")
        p.wait_text(5, 39, "Anna")
        p.keys("C-c")
        p.wait_text(5, 39, "Anna*Break*")
        p.wait_text(6, 1, "Hit any key to return to system")
        check(p.end_report() == 0, "exit status after the break")
        p.check_restored()


def case_small_window(a):
    """Below 80x24 one plain line, fitted to the width, asks for more room; keys typed meanwhile
    do nothing; enlarged, the game goes on where it was. 80x24 itself plays."""
    requests = {
        (79, 24): "RUK needs a window of at least 80×24; this one is 79×24. Enlarge it to go on.",
        (80, 23): "RUK needs a window of at least 80×24; this one is 80×23. Enlarge it to go on.",
        (70, 20): "RUK needs a window of at least 80×24; this one is 70×20.",
        (30, 8): "RUK needs 80×24, not 30×8.",
    }
    with Pane(a.ruk) as p:
        to_menu(p)
        p.keys("Down", "Down")
        wait_highlight(p, 3)
        for (cols, rows), want in requests.items():
            p.resize(cols, rows)
            s = p.wait_for(lambda s: s[0].rstrip() == want, "the request for a larger window",
                           source=p.window_screen)
            check(len(want) <= cols, "the request is wider than the window")
            check(all(r.strip() == "" for r in s[1:rows]), "more than the one line:\n" + "\n".join(s))
            # Keys typed now are dropped: Down and Enter would open another entry.
            p.keys("Down", "Enter", "x")
            check(p.stays(lambda s: s[0].rstrip() == want, 0.4, source=p.window_screen),
                  "the game drew over the request")
            p.resize(COLS, ROWS)
            p.wait_for(is_menu, "the menu once enlarged")
            p.wait_text(4, 28, "VETTOLA STUDIOS")
            wait_highlight(p, 3)
            check(p.stays(is_menu, 0.4), "a key typed during the request acted")
            check(not any("RUK needs a window" in r for r in p.window_screen()), "the request stayed on screen")
        p.resize(80, 24)
        check(p.stays(lambda s: is_menu(s) and "RUK needs" not in "".join(s), 0.5), "80x24 does not play")
        p.keys("Down")  # the game still takes keys
        wait_highlight(p, 4)
        p.quit_by_break()
        p.check_restored()


def nobce_terminfo(folder):
    """A terminfo entry like xterm-256color but without back-colour erase, in `folder`."""
    src = subprocess.run(["infocmp", "-x", "xterm-256color"], stdout=subprocess.PIPE, check=True,
                         universal_newlines=True).stdout
    src = re.sub(r"^xterm-256color\|", "xterm-nobce|", src, count=1, flags=re.M)
    src = re.sub(r"\bbce,\s*", "", src)
    path = os.path.join(folder, "xterm-nobce.src")
    with open(path, "w") as f:
        f.write(src)
    subprocess.run(["tic", "-x", "-o", folder, path], check=True)
    return folder


def case_big_window(a):
    """In 120x40 every screen stands in the middle (rows 8-32, columns 21-100) and every cell
    around it is blank and black, with and without back-colour erase, and inside screen; a
    resize re-centres it; after the farewell the shell writes below the screen."""
    folder = tempfile.mkdtemp(prefix="ruk-e2e-terminfo-")
    try:
        terminals = [{"TERM": "xterm-256color"}, {"TERM": "xterm-nobce", "TERMINFO": nobce_terminfo(folder)}]
        for env in terminals:
            with Pane(a.ruk, env, size=(120, 40)) as p:
                what = env["TERM"]
                check(p.origin() == (7, 20), "the middle of 120x40")
                p.run_ruk()
                p.wait_for(is_title, "the title screen in the middle")
                check_black_around(p, what + ", title")
                p.keys("x")
                p.wait_for(is_menu, "the menu in the middle")
                p.wait_text(4, 28, "VETTOLA STUDIOS")
                check_black_around(p, what + ", menu")
                choose(p, 2)
                for row, text in IDEA_ROWS.items():
                    p.wait_text(row, 1, text, SCENE_SECONDS)
                check_black_around(p, what + ", idea")
                p.keys("x")
                p.wait_for(is_menu, "the menu after the idea screen", SCENE_SECONDS)
                choose(p, 3, 2)
                p.wait_text(14, 10, COMING_ROWS[14][9:], SCENE_SECONDS)
                check_black_around(p, what + ", coming games")
                p.keys("a")
                p.wait_for(is_menu, "the menu after a", SCENE_SECONDS)
                p.resize(100, 30)
                p.wait_for(lambda s: is_menu(s) and s[3][27:42] == "VETTOLA STUDIOS", "the menu re-centred in 100x30")
                wait_highlight(p, 3)
                check_black_around(p, what + ", menu in 100x30")
                p.resize(200, 60)
                p.wait_for(lambda s: is_menu(s) and s[3][27:42] == "VETTOLA STUDIOS", "the menu re-centred in 200x60")
                check_black_around(p, what + ", menu in 200x60")
                choose(p, 5, 3)
                check(p.wait_exit(SCENE_SECONDS) == 0, "farewell exit status")
                top, _ = p.origin()
                w = p.window_screen()
                check(w[top + 23].startswith("rc=0"), "the shell's first line is not right below the farewell: "
                      "row %d is %r" % (top + 24, w[top + 23]))
                check_shell_below_screen(p)
                p.check_restored()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    # Inside GNU screen (its TERM is screen: 16 colours, no back-colour erase), in tmux.
    with Pane(a.ruk, size=(120, 40)) as p:
        p.type("screen -q %s" % shlex.quote(p.ruk))
        p.keys("Enter")
        p.wait_for(is_title, "the title screen in the middle, inside screen", SCENE_SECONDS)
        p.keys("x")
        p.wait_for(lambda s: is_menu(s) and s[3][27:42] == "VETTOLA STUDIOS", "the menu inside screen")
        check_black_around(p, "inside screen, menu")
        p.keys("C-c")
        p.wait_anywhere(r"^Hit any key to return to system")
        deadline = time.monotonic() + WAIT_SECONDS
        while not any(r.startswith(PROMPT) for r in p.window_screen()):
            check(time.monotonic() < deadline, "screen did not end after a key at the report")
            p.keys("x")
            time.sleep(0.3)


def case_huge_window(a):
    """Windows up to 65535x65535 play: the first frame is one erase of the window where the
    terminal keeps an erased colour, and streams its spaces where not, with the game's peak
    resident memory under 16 MB either way, and no more than 4 MB above its peak in 80x25
    (a sanitizer's runtime alone takes more than 16 MB)."""
    import pty
    import select
    import struct
    import termios
    peak_kb, growth_kb = 16 * 1024, 4 * 1024

    def play(size, env, what):
        cols, rows = size
        master, slave = pty.openpty()
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        proc = subprocess.Popen([a.ruk], stdin=slave, stdout=slave, stderr=slave, env=env, cwd=work,
                                start_new_session=True)
        os.close(slave)
        seen = {"bytes": 0, "tail": b""}

        def wait_for(text, seconds=SCENE_SECONDS * 2):
            deadline = time.monotonic() + seconds
            seen["tail"] = b""
            while text not in seen["tail"]:
                check(time.monotonic() < deadline, "%s: timed out waiting for %r" % (what, text))
                ready, _, _ = select.select([master], [], [], POLL_SECONDS)
                if ready:
                    data = os.read(master, 1 << 20)
                    check(data, "%s: the game ended before %r" % (what, text))
                    seen["bytes"] += len(data)
                    seen["tail"] = (seen["tail"] + data)[-4096:]

        try:
            wait_for(b"VETTOLA")
            first = seen["bytes"]
            os.write(master, b"x")
            wait_for("LOPETA".encode())
            with open("/proc/%d/status" % proc.pid) as f:
                seen["hwm"] = int(re.search(r"VmHWM:\s*(\d+)", f.read()).group(1))
            os.write(master, b"\x03")
            wait_for(b"Hit any key to return to system")
            deadline = time.monotonic() + WAIT_SECONDS
            while proc.poll() is None:
                check(time.monotonic() < deadline, "%s: the game did not end after a key" % what)
                os.write(master, b"x")
                if select.select([master], [], [], 0.3)[0]:
                    try:
                        os.read(master, 1 << 20)
                    except OSError:  # the game has gone: the pty is closed
                        pass
            check(proc.wait() == 0, "%s: exit status %d" % (what, proc.returncode))
            return first, seen["hwm"]
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            os.close(master)

    work = tempfile.mkdtemp(prefix="ruk-e2e-huge-")
    try:
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
        _, small = play((COLS, ROWS), dict(base, TERM="xterm-256color"), "80x25")

        def check_memory(hwm, what):
            check(hwm - small < growth_kb, "%s: peak resident memory %d kB, %d kB in 80x25" % (what, hwm, small))
            check(hwm < peak_kb or small >= peak_kb - growth_kb, "%s: peak resident memory %d kB" % (what, hwm))

        first, hwm = play((65535, 65535), dict(base, TERM="xterm-256color"), "65535x65535, back-colour erase")
        check(first < 4096, "65535x65535: %d bytes up to the title, not one erase of the window" % first)
        check_memory(hwm, "65535x65535")
        cells = 20000 * 2000
        first, hwm = play((20000, 2000), dict(base, TERM="xterm-nobce", TERMINFO=nobce_terminfo(work)),
                          "20000x2000, no back-colour erase")
        check(first > cells, "20000x2000: %d bytes up to the title, fewer than the window's cells" % first)
        check_memory(hwm, "20000x2000")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def wait_stopped_below(p, pid, last, how):
    """Ruk stopped; the screen stays, and the shell writes its job message on the row right below
    the last row that shows anything, and its prompt on the next."""
    p.wait_for(lambda st: st == "T", "ruk to stop (%s)" % how, source=lambda: process_state(pid))
    s = p.wait_for(lambda s: p.prompt_at_cursor(s), "the shell prompt while suspended (%s)" % how)
    check(is_menu(s), "the shell wrote over the menu (%s):\n%s" % (how, "\n".join(s)))
    w = p.window_screen()
    check(w[last + 1].strip() != "" and w[last + 2].startswith(PROMPT),
          "the shell's lines are not right below the menu's last row %d (%s):\n%s" % (last + 1, how, "\n".join(w)))


def case_suspend(a):
    """Ctrl+Z, and a stop sent from outside, give the shell its terminal back as it was, the
    shell's lines below the screen; fg brings back the whole screen."""
    with Pane(a.ruk) as p:
        to_menu(p)
        pid = p.pid()
        p.keys("Down")
        wait_highlight(p, 2)
        before = p.window_cells()
        last = max(r for r in range(p.rows) if any(shows(c) for c in before[r]))
        p.keys("C-z")
        wait_stopped_below(p, pid, last, "Ctrl+Z")
        check(p.cursor_visible(), "cursor hidden while suspended")
        p.type("stty -g > stty.suspended")
        p.keys("Enter")
        p.wait_for(lambda s: os.path.exists(p.path("stty.suspended")) and p.prompt_at_cursor(s),
                   "stty at the prompt")
        with open(p.path("stty.before")) as f, open(p.path("stty.suspended")) as g:
            before, during = f.read(), g.read()
        check(before == during, "terminal modes while suspended:\n before %s during %s" % (before, during))
        p.type("fg")
        p.keys("Enter")
        # A full redraw: the menu, the logo and nothing of what the shell wrote meanwhile.
        s = p.wait_for(lambda s: is_menu(s) and s[3][27:42] == "VETTOLA STUDIOS" and
                       not any("stty" in r or PROMPT.strip() in r for r in s), "the whole menu after fg")
        check(process_state(pid) != "T", "ruk still stopped after fg")
        wait_highlight(p, 2)
        check(not p.cursor_visible(), "cursor visible after fg")
        p.keys("Down")
        wait_highlight(p, 3)
        os.kill(pid, signal.SIGTSTP)
        wait_stopped_below(p, pid, last, "kill -TSTP")
        p.type("fg")
        p.keys("Enter")
        p.wait_for(lambda s: is_menu(s) and not any(PROMPT.strip() in r for r in s), "the whole menu after the second fg")
        wait_highlight(p, 3)
        check(process_state(pid) != "T", "ruk still stopped after the second fg")
        p.quit_by_break()
        p.check_restored()


def case_stop_in_take(a):
    """Ctrl+Z in a take dialog while its blinking row is hidden: the screen that stays while the
    game is stopped shows the row; after fg the row blinks again."""
    with Pane(a.ruk) as p:
        p.copy_in(a.fixture, "ruk.vek")
        to_menu(p)
        pid = p.pid()
        to_first_turn(p)
        p.wait_text(15, 26, "Valitse rivi, ANNA...", SCENE_SECONDS)
        p.type("5")
        p.wait_for(lambda s: "[1-5]" in s[15], "the take dialog")
        p.wait_for(lambda s: BOTTOM_ROW(s).strip() == "", "the chosen row hidden by its blink")
        p.keys("C-z")
        p.wait_for(lambda st: st == "T", "ruk to stop", source=lambda: process_state(pid))
        w = p.wait_for(lambda s: p.prompt_at_cursor(s), "the shell prompt while stopped", source=p.window_screen)
        # The shell's lines below the screen may have scrolled it: the question's row says where.
        asked = [r for r, line in enumerate(w) if "Montako tältä riviltä otetaan pois? [1-5]" in line]
        check(len(asked) == 1, "the take dialog's question while stopped:\n" + "\n".join(w))
        shown = w[asked[0] - 2][29:46]
        check(shown == BOTTOM_BLOCKS, "the chosen row while stopped: %r\n%s" % (shown, "\n".join(w)))
        p.type("fg")
        p.keys("Enter")
        p.wait_for(lambda s: "[1-5]" in s[15] and BOTTOM_ROW(s) == BOTTOM_BLOCKS, "the take dialog after fg")
        check(process_state(pid) != "T", "ruk still stopped after fg")
        p.wait_for(lambda s: BOTTOM_ROW(s).strip() == "", "the chosen row hidden by its blink after fg")
        p.wait_for(lambda s: BOTTOM_ROW(s) == BOTTOM_BLOCKS, "the chosen row shown again after fg")
        p.quit_by_break()
        p.check_restored()


def signal_case(sig):
    def run(a):
        with Pane(a.ruk) as p:
            to_menu(p)
            # A move of the highlight: the last thing drawn stands in the middle of the screen.
            p.keys("Down")
            wait_highlight(p, 2)
            os.kill(p.pid(), sig)
            rc = p.wait_exit()
            # Ended as killed by the signal, once the terminal is put back.
            check(rc == 128 + sig, "exit status %d after %s" % (rc, signal.Signals(sig).name))
            check_shell_below_screen(p)
            p.check_restored()
    return run


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def winners_lines(data):
    """The ten names of a winners file, as the list shows them."""
    return [n.decode("cp437") for n in data.split(b"\r\n")[:10]]


def run_plain(ruk, *args, stdout=subprocess.PIPE, env=None):
    """ruk without a terminal: stdin from /dev/null, output to pipes (or the given file); `env`
    in place of the test's own HOME and XDG_DATA_HOME."""
    given, env = env or {}, dict(os.environ)
    env.update(given)
    if given and "XDG_DATA_HOME" not in given:
        env.pop("XDG_DATA_HOME", None)
    return subprocess.run([ruk] + list(args), stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=10, env=env)


def check_list(p, names, what):
    """Menu entry 4 shows `names`; back to the menu."""
    choose(p, 4)
    p.wait_text(6, 10, "LAST 10 WINNERS IN", SCENE_SECONDS)
    wait_list(p, names, what)
    p.keys("Enter")
    p.wait_for(is_menu, "the menu after the list", SCENE_SECONDS)


def wait_list(p, names, what):
    p.wait_for(lambda s: [s[8 + k][19:19 + len(n) + 1] for k, n in enumerate(names)] ==
               [n + " " for n in names], what)


USAGE = "Usage: ruk [-h | --help | --version]\n"


def case_options(a):
    """--help and --version answer on standard output with status 0, without a terminal and in
    one; anything else gets the usage on standard error and status 2. None draws a screen."""
    r = run_plain(a.ruk, "--help")
    out = r.stdout.decode()
    check(r.returncode == 0 and not r.stderr, "--help: status %d, stderr %r" % (r.returncode, r.stderr))
    check(out.startswith(USAGE), "--help begins %r" % out[:60])
    words = " ".join(out.split())
    for piece in ["--version", "--language=en", "--language=fi", "Ctrl+C", "Esc",
                  "Winners: ruk.vek in the folder the game is started from", "winners list waits for Enter",
                  "coming games for a or A", "Ctrl+Z suspends it (fg resumes)"]:
        check(piece in words, "--help says nothing of %r:\n%s" % (piece, out))
    check("any other screen" not in out.lower(), "--help still says every other screen takes any key")
    wide = [line for line in out.split("\n") if len(line) > 79]
    check(not wide, "--help has lines wider than 79 columns: %r" % wide)
    # Paths as the terminal shows them in its character set; a control byte never reaches it.
    for xdg, shown in [("/tmp/P\u00e4ivi", "/tmp/P\u00e4ivi/ruk/ruk.vek"),
                       ("/tmp/a\x1b[2J\\b", "/tmp/a\\x1b[2J\\b/ruk/ruk.vek")]:
        told = help_winners(run_plain(a.ruk, "--help", env={"XDG_DATA_HOME": xdg, "LANG": "C.UTF-8"}).stdout.decode())
        check(" %s, made on first start from " % shown in told, "--help shows %r as:\n%s" % (xdg, told))
    r = run_plain(a.ruk, "-h")
    check(r.returncode == 0 and r.stdout.decode() == out and not r.stderr, "-h is not --help: %r" % r.stdout[:80])
    r = run_plain(a.ruk, "--version")
    check(r.returncode == 0 and r.stdout.decode() == "ruk %s\n" % a.version and not r.stderr,
          "--version: status %d, %r %r" % (r.returncode, r.stdout, r.stderr))
    for args in [["--bogus"], ["-x"], ["-h", "--help"], ["--help", "--version"], ["--version", "x"], [""], ["\x1b[2J"],
                 ["--language=de"], ["--language="], ["--language"], ["--language=EN"], ["--language=en", "--help"],
                 ["--language=\x1b[2J"]]:
        r = run_plain(a.ruk, *args)
        err = r.stderr.decode()
        check(r.returncode == 2 and not r.stdout and USAGE in err,
              "%r: status %d, stdout %r, stderr %r" % (args, r.returncode, r.stdout, err))
        check("\x1b" not in err, "%r: a control byte reached stderr: %r" % (args, err))
    with open("/dev/full", "w") as full:
        r = run_plain(a.ruk, "--help", stdout=full)
    check(r.returncode != 0, "--help into a full disk reported success")

    with Pane(a.ruk) as p:
        # The help is taller than the window: its end is what stays in sight.
        for args, rc, shown in [(["--version"], 0, "ruk %s" % a.version), (["--help"], 0, "Winners: ruk.vek"),
                                (["--nonsense"], 2, "ruk: unknown argument '--nonsense'")]:
            for name in ("rc.txt", "stty.after"):
                if os.path.exists(p.path(name)):
                    os.remove(p.path(name))
            p.run_ruk(args=args)
            check(p.wait_exit() == rc, "%s in a terminal: status" % args)
            s = p.screen()
            check(any(r.startswith(shown) for r in s), "%s in a terminal printed:\n%s" % (args, "\n".join(s)))
            check(not is_title(s), "%s drew the title screen" % args)
            p.check_restored()


def lone_copy(ruk, folder):
    """A copy of `ruk` in `folder`, where neither an installed supplied file nor a source tree
    stands beside it: a game that has no winners file to make the player's from."""
    copy = os.path.join(folder, "ruk")
    shutil.copy2(ruk, copy)
    return copy


def help_winners(out):
    """The help's paragraph on where the winners go, its lines joined by blanks."""
    return " ".join(out[out.index("Winners:"):].split())


def check_data_folder(ruk, env, data, supplied_path, work, fixture, between=None):
    """The game from an empty folder keeps its winners in the data folder `data`, made from the
    supplied file: it shows the supplied winners, records a match there and shows that winner
    from another empty folder; a folder with a "ruk.vek" of its own keeps its own. The start
    folders stay as they were. `between` runs after the first game."""
    starts = [os.path.join(work, n) for n in ("start1", "start2", "start3")]
    for d in starts:
        os.mkdir(d)
    told = help_winners(run_plain(ruk, "--help", env=env).stdout.decode())
    check("else %s, made on first start from %s." % (data, supplied_path) in told,
          "--help does not name the data folder %s:\n%s" % (data, told))
    check(not os.path.exists(data), "--help made the data file")
    supplied = read_bytes(supplied_path)
    names = winners_lines(supplied)
    after = ["Pöllö"] + names[:9]

    with Pane(ruk, env) as p:
        to_menu(p, cwd=starts[0])
        check(read_bytes(data) == supplied, "the data folder's first copy differs from the supplied file")
        check_list(p, names, "the supplied names")
        play_to_victory(p, current=4)
        p.type("y")
        p.wait_text(6, 10, "LAST 10 WINNERS IN", SCENE_SECONDS)
        wait_list(p, after, "the new winner over the supplied names")
        p.keys("Enter")
        p.wait_for(is_menu, "the menu after the list", SCENE_SECONDS)
        p.quit_by_break()
    check(winners_lines(read_bytes(data)) == after, "data folder after the match: %r" % read_bytes(data))
    if between:
        between()

    with Pane(ruk, env) as p:
        to_menu(p, cwd=starts[1])
        check_list(p, after, "the recorded winner from another folder")
        p.quit_by_break()

    own = read_bytes(fixture)
    shutil.copyfile(fixture, os.path.join(starts[2], "ruk.vek"))
    with Pane(ruk, env) as p:
        to_menu(p, cwd=starts[2])
        check_list(p, winners_lines(own), "the start folder's own names")
        p.quit_by_break()
    check(read_bytes(os.path.join(starts[2], "ruk.vek")) == own, "the start folder's own file changed")
    check(winners_lines(read_bytes(data)) == after, "the data folder changed by a game with its own file")
    for d, want in zip(starts, [[], [], ["ruk.vek"]]):
        check(sorted(os.listdir(d)) == want, "%s holds %s" % (d, os.listdir(d)))
    return after


def case_install(a):
    """Installed into the player's ~/.local, where the supplied winners file and the data folder
    share one folder, the game keeps its winners in the data folder (check_data_folder);
    installing again keeps them."""
    check(a.build and a.source, "--build and --source are needed")
    work = tempfile.mkdtemp(prefix="ruk-install-")
    try:
        home = os.path.join(work, "home")
        prefix = os.path.join(home, ".local")
        os.mkdir(home)

        def install():
            r = subprocess.run([a.cmake or "cmake", "--install", a.build, "--prefix", prefix],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            check(r.returncode == 0, "cmake --install failed:\n" + r.stdout.decode(errors="replace"))
        install()
        supplied_path = os.path.join(prefix, "share/ruk/supplied-winners.vek")
        for rel in ["bin/ruk", "share/ruk/supplied-winners.vek", "share/man/man6/ruk.6", "share/doc/ruk/README.md",
                    "share/doc/ruk/LICENSE"]:
            check(os.path.isfile(os.path.join(prefix, rel)), "not installed: " + rel)
        check(read_bytes(supplied_path) == read_bytes(os.path.join(a.source, "data/ruk.vek")),
              "installed supplied-winners.vek differs")
        check(read_bytes(os.path.join(prefix, "share/man/man6/ruk.6")) == read_bytes(os.path.join(a.source, "doc/ruk.6")),
              "installed ruk.6 differs from doc/ruk.6")
        data = os.path.join(home, ".local/share/ruk/ruk.vek")

        def install_again():
            recorded = read_bytes(data)
            install()
            check(read_bytes(data) == recorded, "installing again changed the recorded winners: %r" % read_bytes(data))
        check_data_folder(os.path.join(prefix, "bin/ruk"), {"HOME": home}, data, supplied_path, work, a.fixture,
                          install_again)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_build_folder(a):
    """The game run from its build folder keeps its winners as the installed one does, in
    $XDG_DATA_HOME/ruk, made from the source tree's data/ruk.vek (check_data_folder). A copy of
    it away from the source tree still uses the winners recorded there, and with neither a
    recorded nor a supplied file (another data folder) reports the file missing."""
    check(a.source, "--source is needed")
    work = tempfile.mkdtemp(prefix="ruk-build-folder-")
    try:
        home, xdg = os.path.join(work, "home"), os.path.join(work, "data")
        os.mkdir(home)
        env = {"HOME": home, "XDG_DATA_HOME": xdg}
        data = os.path.join(xdg, "ruk/ruk.vek")
        supplied_path = os.path.realpath(os.path.join(a.source, "data/ruk.vek"))
        after = check_data_folder(a.ruk, env, data, supplied_path, work, a.fixture)
        check(not os.path.exists(os.path.join(home, ".local")), "a data folder made in HOME")

        elsewhere = os.path.join(work, "elsewhere")
        os.mkdir(elsewhere)
        lone = lone_copy(a.ruk, elsewhere)
        told = help_winners(run_plain(lone, "--help", env=env).stdout.decode())
        check(told.endswith("else %s." % data), "--help of a copy away from the source tree:\n" + told)
        with Pane(lone, env) as p:
            to_menu(p, cwd=os.path.join(work, "start1"))
            check_list(p, after, "the recorded winners, from a copy away from the source tree")
            p.quit_by_break()
        told = help_winners(run_plain(lone, "--help", env={"HOME": home}).stdout.decode())
        check(told == "Winners: ruk.vek in the folder the game is started from.", "--help with neither:\n" + told)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_manual(a):
    """The manual page reads without warnings, and its NAME line is what whatis shows."""
    page = os.path.join(a.source, "doc/ruk.6")
    if shutil.which("groff"):
        r = subprocess.run(["groff", "-man", "-ww", "-z", page], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=30)
        check(r.returncode == 0 and not r.stdout, "groff warns on ruk.6:\n" + r.stdout.decode(errors="replace"))
    check(shutil.which("lexgrog"), "lexgrog (man-db) is not installed")
    r = subprocess.run(["lexgrog", page], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)
    got = r.stdout.decode(errors="replace").strip()
    summary = "two-player block-taking game for an 80x25 colour screen"
    want = '%s: "ruk - %s"' % (page, summary)
    check(r.returncode == 0 and got == want, "whatis line:\n got  %s\n want %s" % (got, want))
    # whatis pads the name to 20 columns and cuts its lines at 80.
    check(len("%-20s - %s" % ("ruk (6)", summary)) <= 80, "the whatis line is cut at 80 columns")


def words(text):
    """The words of a text, its layout and DEP-5's paragraph dots dropped."""
    return [w for w in text.split() if w != "."]


def case_package(a):
    """The Debian package: its fields and files, lintian's verdict, and the game installed from
    it (by dpkg, into a root and a package database of the test's own) recording a winner in the
    player's data folder; installing the package again keeps it. The data folder here is the
    package's own share folder (XDG_DATA_HOME=/usr/share), so the supplied file stands beside
    the player's."""
    if not shutil.which("dpkg-deb"):
        print("skipped: not a Debian system (no dpkg-deb)")
        return SKIPPED
    work = tempfile.mkdtemp(prefix="ruk-package-")
    try:
        out, root, home, start = (os.path.join(work, n) for n in ("out", "root", "home", "start"))
        for d in (home, start):
            os.mkdir(d)
        r = subprocess.run([a.cpack, "-G", "DEB", "--config", os.path.join(a.build, "CPackConfig.cmake"), "-B", out],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        check(r.returncode == 0, "cpack failed:\n" + r.stdout.decode(errors="replace"))
        debs = [n for n in os.listdir(out) if n.endswith(".deb")]
        arch = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE, check=True).stdout.decode().strip()
        # The package's version is its changelog's newest entry, the game's version with a revision.
        with open(os.path.join(a.source, "cmake/debian/changelog"), encoding="utf-8") as f:
            version = re.match(r"ruk \(([^)]+)\) ", f.readline()).group(1)
        check(version.startswith(a.version + "-"), "changelog version %s for the game's %s" % (version, a.version))
        check(debs == ["ruk_%s_%s.deb" % (version, arch)], "packages made: %s" % debs)
        deb = os.path.join(out, debs[0])

        def field(name):
            return subprocess.run(["dpkg-deb", "-f", deb, name], stdout=subprocess.PIPE, check=True).stdout.decode().strip()
        check(field("Package") == "ruk" and field("Section") == "games" and field("Version") == version
              and field("Architecture") == arch, "package fields:\n" + subprocess.run(
                  ["dpkg-deb", "-f", deb], stdout=subprocess.PIPE).stdout.decode())
        depends = field("Depends")
        check(re.search(r"\blibc6 \(>= [0-9.]+\)", depends) and "libstdc++6" in depends,
              "dependencies not computed: %r" % depends)
        listing = subprocess.run(["dpkg-deb", "-c", deb], stdout=subprocess.PIPE, check=True).stdout.decode()
        files = sorted(line.split()[-1] for line in listing.splitlines() if line.startswith("-"))
        check(files == ["./usr/games/ruk", "./usr/share/doc/ruk/README.md", "./usr/share/doc/ruk/changelog.Debian.gz",
                        "./usr/share/doc/ruk/copyright", "./usr/share/man/man6/ruk.6.gz",
                        "./usr/share/ruk/supplied-winners.vek"], "package files: %s" % files)
        check("./usr/bin/" not in listing, "package holds /usr/bin:\n" + listing)
        check(shutil.which("lintian"), "lintian is not installed (apt-get install lintian)")
        r = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        check(r.returncode == 0, "lintian finds errors:\n" + r.stdout.decode(errors="replace"))

        admin = os.path.join(root, "var/lib/dpkg")
        for d in ("info", "updates"):
            os.makedirs(os.path.join(admin, d))
        open(os.path.join(admin, "status"), "w").close()

        def dpkg_install():
            # The runtime libraries are not in this database: the test's root uses the system's.
            r = subprocess.run(["dpkg", "--root=" + root, "--log=" + os.path.join(work, "dpkg.log"),
                                "--force-depends", "--force-not-root", "-i", deb],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            check(r.returncode == 0, "dpkg -i failed:\n" + r.stdout.decode(errors="replace"))
        dpkg_install()
        supplied = read_bytes(os.path.join(a.source, "data/ruk.vek"))
        supplied_path = os.path.join(root, "usr/share/ruk/supplied-winners.vek")
        check(read_bytes(supplied_path) == supplied, "packed supplied-winners.vek differs")
        for packed, source in [("usr/share/man/man6/ruk.6.gz", "doc/ruk.6"),
                               ("usr/share/doc/ruk/changelog.Debian.gz", "cmake/debian/changelog")]:
            with gzip.open(os.path.join(root, packed)) as f:
                check(f.read() == read_bytes(os.path.join(a.source, source)), "packed %s differs" % packed)
        # The copyright file is LICENSE in Debian's machine-readable form: the same words.
        copyright = read_bytes(os.path.join(root, "usr/share/doc/ruk/copyright")).decode()
        licence = read_bytes(os.path.join(a.source, "LICENSE")).decode()
        check(copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
              and "\nCopyright: 2026 the RUK developers\nLicense: Expat\n" in copyright
              and words(licence.split("\n", 3)[3]) == words(copyright.split("\nLicense: Expat\n")[-1]),
              "copyright file:\n" + copyright)
        data = os.path.join(root, "usr/share/ruk/ruk.vek")
        env = {"HOME": home, "XDG_DATA_HOME": os.path.join(root, "usr/share")}
        after = ["Pöllö"] + winners_lines(supplied)[:9]
        with Pane(os.path.join(root, "usr/games/ruk"), env) as p:
            to_menu(p, cwd=start)
            check(read_bytes(data) == supplied, "no data folder copy")
            play_to_victory(p)
            p.type("y")
            p.wait_text(6, 10, "LAST 10 WINNERS IN", SCENE_SECONDS)
            wait_list(p, after, "the new winner over the supplied names")
            p.quit_by_break()
            p.check_restored()
        recorded = read_bytes(data)
        check(winners_lines(recorded) == after, "data folder after the match: %r" % recorded)

        dpkg_install()  # the same version again, as an upgrade unpacks it
        check(read_bytes(data) == recorded, "installing the package again changed the winners: %r" % read_bytes(data))
        check(read_bytes(supplied_path) == supplied, "the supplied file after installing again")
        with Pane(os.path.join(root, "usr/games/ruk"), env) as p:
            to_menu(p, cwd=start)
            check_list(p, after, "the recorded winner after installing again")
            p.quit_by_break()
        check(os.listdir(start) == [], "the start folder holds %s" % os.listdir(start))
        check(not os.path.exists(os.path.join(home, ".local")), "a data folder made in HOME")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_in_terminal(ruk, env, cwd):
    """ruk with a pseudo-terminal as its input and output, standard error to a pipe; what it
    wrote to standard error and its status. For what it prints before it takes the terminal."""
    master, slave = os.openpty()
    try:
        r = subprocess.run([ruk], stdin=slave, stdout=slave, stderr=subprocess.PIPE, env=env, cwd=cwd, timeout=10)
    finally:
        os.close(slave)
        os.close(master)
    return r.returncode, r.stderr


def case_hostile_env(a):
    """Paths from the environment reach the terminal escaped, as arguments do: XDG_DATA_HOME and
    HOME holding escape sequences, in --help of the installed game and in its data-folder error."""
    check(a.build, "--build is needed")
    work = tempfile.mkdtemp(prefix="ruk-hostile-env-")
    try:
        prefix, start = os.path.join(work, "prefix"), os.path.join(work, "start")
        os.mkdir(start)
        r = subprocess.run([a.cmake or "cmake", "--install", a.build, "--prefix", prefix],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        check(r.returncode == 0, "cmake --install failed:\n" + r.stdout.decode(errors="replace"))
        ruk = os.path.join(prefix, "bin/ruk")
        hostile = "\x1b]0;pwned\x07\x1b]52;c;eA==\x07\x1b[2J"
        shown = "\\x1b]0;pwned\\x07\\x1b]52;c;eA==\\x07\\x1b[2J"
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm", "LANG": "C.UTF-8"}
        # Under /proc no folder can be made, by root neither: the data folder's setup fails.
        for name, value in [("XDG_DATA_HOME", "/proc/" + hostile), ("HOME", "/proc/" + hostile)]:
            env = dict(base, **{name: value})
            if name == "HOME":
                env.pop("XDG_DATA_HOME", None)
            r = subprocess.run([ruk, "--help"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env, cwd=start, timeout=10)
            out = r.stdout.decode(errors="replace")
            check(r.returncode == 0, "--help with a hostile %s: status %d" % (name, r.returncode))
            check("\x1b" not in out and "\x07" not in out, "--help sent raw bytes of %s: %r" % (name, out))
            check(shown in out, "--help does not show %s escaped:\n%s" % (name, out))
            rc, err = run_in_terminal(ruk, env, start)
            err = err.decode(errors="replace")
            check(rc == 1 and err.startswith("ruk: cannot make the folder /proc/"),
                  "the data-folder error with a hostile %s: status %d, %r" % (name, rc, err))
            check("\x1b" not in err and "\x07" not in err, "the data-folder error sent raw bytes: %r" % err)
            check(shown in err, "the data-folder error does not show %s escaped: %r" % (name, err))
    finally:
        shutil.rmtree(work, ignore_errors=True)


class RawTerminal:
    """ruk on a pseudo-terminal of 80x25 whose every byte of output is kept, for what reaches the
    terminal beyond what a screen shows (the cursor's look). `answer` is what the terminal says
    when the game asks it what it is; none by default, as a terminal that answers nothing."""

    def __init__(self, ruk, env, cwd, answer=b""):
        import pty
        import struct
        import termios
        self.master, slave = pty.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.proc = subprocess.Popen([ruk], stdin=slave, stdout=slave, stderr=slave, env=env, cwd=cwd,
                                     start_new_session=True)
        os.close(slave)
        self.output = b""
        self.answer = answer
        self.answered = False

    def pump(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            import select
            ready, _, _ = select.select([self.master], [], [], POLL_SECONDS)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:  # the game has gone: the pty is closed
                return False
            if not data:
                return False
            self.output += data
            if self.answer and not self.answered and b"\x1b[c" in self.output:
                os.write(self.master, self.answer)
                self.answered = True
        return True

    def wait_for(self, text, what):
        deadline = time.monotonic() + SCENE_SECONDS
        while text.encode() not in self.output:
            check(time.monotonic() < deadline, "timed out waiting for %s" % what)
            self.pump(POLL_SECONDS)

    def type(self, data):
        os.write(self.master, data.encode() if isinstance(data, str) else data)

    def finish(self):
        deadline = time.monotonic() + SCENE_SECONDS
        while self.pump(POLL_SECONDS) and time.monotonic() < deadline:
            if self.proc.poll() is not None:
                self.pump(0.2)
                break
        rc = self.proc.wait(timeout=WAIT_SECONDS)
        os.close(self.master)
        return rc


def case_hostile_answers(a):
    """Answers that hold Ctrl+C or Ctrl+Z inside, over 256 bytes or not, neither break nor stop
    the game, and nothing of them becomes a key (a key would leave the title); answers sent with
    the 8-bit CSI, raw or in UTF-8, are read as answers, not keys."""
    work = tempfile.mkdtemp(prefix="ruk-answers-")
    try:
        shutil.copyfile(a.fixture, os.path.join(work, "ruk.vek"))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": work, "TERM": "xterm"}
        long = b"x" * 300
        answers = {
            "Ctrl+C in a long answer": b"\x1bP>|" + long + b"\x03" + b"zz" * 40 + b"\x1b\\\x1b[?64;1c",
            "Ctrl+Z in a long answer": b"\x1bP>|" + long + b"\x1a" + b"zz" * 40 + b"\x1b\\\x1b[?64;1c",
            "Ctrl+C in the parameters": b"\x1b[?64;\x03" + b"1;2c",
            "8-bit CSI": b"\x9b?64;1;2c",
            "8-bit CSI in UTF-8": b"\xc2\x9b?64;1;2c",
        }
        for what, answer in answers.items():
            t = RawTerminal(a.ruk, env, work, answer)
            t.wait_for("VETTOLA", "the title (%s)" % what)
            t.pump(0.6)
            out = t.output
            check(b"*Break*" not in out and b"LOPETA" not in out, "%s: the game took a key or broke: %r"
                  % (what, out[-200:]))
            check(process_state(t.proc.pid) not in ("T", "gone", "Z"), "%s: the game stopped or ended" % what)
            t.type("\x03")
            t.wait_for("Hit any key", "the break's report (%s)" % what)
            t.pump(0.5)
            t.type("x")
            check(t.finish() == 0, "%s: the exit status after the break" % what)
    finally:
        shutil.rmtree(work, ignore_errors=True)


# The question at start asks the cursor's colour.
QUESTION_OSC12 = b"\x1b]12;?\x07"


def case_cursor_restore(a):
    """Only what the game changed of the cursor is put back at its end, as the terminal reported
    it at start: nothing of the cursor's shape or colour after a game in which no name was typed;
    after a typed name, the shape the terminal reported (DECRQSS) and the colour it named (OSC
    12), and where it reported neither, no change of either at all. A planted terminfo entry whose
    cursor strings write the clipboard and the title sends none of them."""
    work = tempfile.mkdtemp(prefix="ruk-cursor-")
    try:
        shutil.copyfile(a.fixture, os.path.join(work, "ruk.vek"))
        planted = os.path.join(work, "terminfo", "r")
        os.makedirs(planted)
        here = os.path.dirname(os.path.abspath(__file__))
        shutil.copyfile(os.path.join(here, "..", "terminal", "terminfo", "ruk-hostile"),
                        os.path.join(planted, "ruk-hostile"))
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "HOME": work}
        xterm = dict(base, TERM="xterm")
        shape = re.compile(rb"\x1b\[[0-9]* q")

        # The farewell, no name typed: no shape or colour of the cursor is sent at all.
        t = RawTerminal(a.ruk, xterm, work)
        t.wait_for("\x1b[?25l", "the game to start")
        t.pump(0.5)
        t.type("x")
        t.wait_for("LOPETA", "the menu")
        t.type("\x1b[A\r")
        check(t.finish() == 0, "the farewell's exit status")
        out = t.output
        check(not shape.search(out) and b"\x1b]1" not in out.replace(QUESTION_OSC12, b""),
              "a cursor look sent without a name typed: %r"
              % [m.group() for m in shape.finditer(out)])
        check(out.endswith(b"\x1b[0m\x1b[?25h"), "the last bytes are %r" % out[-40:])

        def typed_name(env, answer=b""):
            t = RawTerminal(a.ruk, env, work, answer)
            t.wait_for("\x1b[?25l", "the game to start")
            t.pump(0.5)
            t.type("x")
            t.wait_for("LOPETA", "the menu")
            t.type("\r")
            t.wait_for("Tervetuloa", "the greeting")
            t.type("x")
            t.wait_for("Pelaaja 1", "the first name prompt")
            t.type("Anna\r")
            t.wait_for("Se on hyv", "the remark on the name")
            t.type("\x03")
            t.wait_for("Hit any key", "the break's report")
            t.pump(0.5)  # keys typed before the report's wait are dropped
            t.type("x")
            check(t.finish() == 0, "the exit status after the break")
            return t.output

        out = typed_name(xterm)
        check(not shape.search(out) and b"\x1b]1" not in out.replace(QUESTION_OSC12, b""),
              "a cursor look sent to a terminal that reported none: %r" % [m.group() for m in shape.finditer(out)])
        green = b"\x1b]12;rgb:0000/ffff/0000"
        for answer, reset, colour in [(b"\x1bP1$r4 q\x1b\\\x1b[?64;1;2c", b"\x1b[4 q", None),
                                      (b"\x1bP1$r6 q\x1b\\" + green + b"\x07\x1b[?64;1;2c", b"\x1b[6 q", green + b"\x07")]:
            out = typed_name(xterm, answer)
            after = out[out.rfind(b"\x1b[3 q"):]
            check(out.count(b"\x1b[3 q") >= 1 and reset in after, "after a typed name the cursor's shape was not "
                  "put back with %r: %r" % (reset, after[-200:]))
            check(out.count(reset) == 1, "the shape put back %d times" % out.count(reset))
            check(b"\x1b]112" not in out, "OSC 112 sent: the terminal's colour is put back as it named it")
            if colour:
                check(b"\x1b]12;#" in out and colour in after, "the colour not put back with %r: %r" % (colour, after[-200:]))
            else:
                check(b"\x1b]12;" not in out.replace(QUESTION_OSC12, b""), "a colour set where none was named")

        out = typed_name(dict(base, TERM="ruk-hostile", TERMINFO=os.path.join(work, "terminfo")))
        for hostile in [b"\x1b]52", b"\x1b]0;", b"pwned", b"owned"]:
            check(hostile not in out, "the planted entry's %r reached the terminal" % hostile)
    finally:
        shutil.rmtree(work, ignore_errors=True)


CASES = {
    "title_menu": case_title_menu,
    "menu_keys": case_menu_keys,
    "colors": case_colors,
    "idea": case_idea,
    "coming_games": case_coming_games,
    "farewell": case_farewell,
    "match": case_match,
    "match_80x24": case_match_80x24,
    "english": case_english,
    "shared_game": case_shared_game,
    "big_window": case_big_window,
    "huge_window": case_huge_window,
    "disk_full": case_disk_full,
    "no_winners_file": case_no_winners_file,
    "huge_winners_file": case_huge_winners_file,
    "held_lock_break": held_lock_case("break"),
    "held_lock_sigterm": held_lock_case("sigterm"),
    "break_in_name": case_break_in_name,
    "sigterm": signal_case(signal.SIGTERM),
    "sighup": signal_case(signal.SIGHUP),
    "sigint": signal_case(signal.SIGINT),
    "small_window": case_small_window,
    "suspend": case_suspend,
    "stop_in_take": case_stop_in_take,
    "install": case_install,
    "build_folder": case_build_folder,
    "hostile_env": case_hostile_env,
    "cursor_restore": case_cursor_restore,
    "hostile_answers": case_hostile_answers,
    "manual": case_manual,
    "options": case_options,
    "package": case_package,
}
# The exit status that tells CTest a case could not run here.
SKIPPED = 77


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ruk")
    ap.add_argument("--fixture")
    ap.add_argument("--build")
    ap.add_argument("--cmake")
    ap.add_argument("--source")
    ap.add_argument("--cpack")
    ap.add_argument("--version")
    ap.add_argument("--list", action="store_true", help="print the cases' names, one a line")
    ap.add_argument("case", nargs="?", choices=sorted(CASES))
    a = ap.parse_args()
    if a.list:
        print("\n".join(CASES))
        return 0
    if not a.case:
        ap.error("name a case, or --list")
    if a.case not in ("install", "manual", "package", "hostile_env"):
        if not shutil.which("tmux"):
            print("tmux is not installed (apt-get install tmux)")
            return 1
        check(a.ruk and os.access(a.ruk, os.X_OK), "no ruk binary at %r" % a.ruk)
    global CASE
    CASE = a.case
    artefacts.clear(HARNESS, CASE)
    try:
        if CASES[a.case](a) == SKIPPED:
            return SKIPPED
    except Failed as e:
        print("FAIL %s: %s" % (a.case, e))
        return 1
    print("ok %s" % a.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Real terminal emulators on a virtual X display (Xvfb), driven by real key presses (xdotool).

Shared by the recordings of keys and answers (record_keys.py, record_answers.py), the end-to-end
tests in emulators (emulators_e2e.py) and the screenshots (scripts/screenshots). One emulator runs
alone on its display, 80x25 cells of DejaVu Sans Mono, at the top left, with no window manager;
its window gets the input focus.
"""

import os
import re
import shutil
import subprocess
import tempfile
import struct
import time
import zlib

COLS, ROWS = 80, 25
FONT = "DejaVu Sans Mono"
FONT_PX = 16  # pixel size where the emulator takes one; 12 pt at 96 dpi elsewhere
FONT_PT = 12
SCREEN = "1280x800x24"
WAIT_SECONDS = 15.0
DISPLAYS = range(90, 100)


class XError(Exception):
    """X or an emulator could not be started: the caller reports it as a skip, with the reason."""


def _run(argv, env, timeout=10, check=True):
    r = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and r.returncode != 0:
        raise XError("%s: %s" % (" ".join(argv), r.stderr.decode(errors="replace").strip()))
    return r.stdout.decode(errors="replace")


def wait_until(pred, what, timeout=WAIT_SECONDS, poll=0.05):
    deadline = time.monotonic() + timeout
    while True:
        v = pred()
        if v:
            return v
        if time.monotonic() > deadline:
            raise TimeoutError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(poll)


class Display:
    """An Xvfb server on the first free display of `DISPLAYS`, with the Finnish keyboard layout
    (ä and ö on keys of their own, as a player here types them)."""

    def __init__(self, displays=DISPLAYS, layout="fi"):
        self.displays = displays
        self.layout = layout
        self.proc = None
        self.number = None

    def env(self):
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": ":%d" % self.number, "LANG": "C.UTF-8"}

    def start(self):
        if not shutil.which("Xvfb"):
            raise XError("Xvfb is not installed")
        last = "every display taken"
        for n in self.displays:
            if os.path.exists("/tmp/.X%d-lock" % n):
                continue
            proc = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            self.proc, self.number = proc, n
            # Ours once its lock file names it and it answers; another server that took the number
            # first answers too, but its lock file names another process.
            try:
                wait_until(lambda: proc.poll() is not None or (self._locked_by(proc.pid) and self._answers()),
                           "Xvfb :%d" % n, 10)
            except TimeoutError:
                last = "Xvfb :%d did not answer" % n
                self.stop()
                continue
            if proc.poll() is None:
                break
            err = proc.stderr.read().decode(errors="replace").strip().splitlines()
            last = "Xvfb :%d: %s" % (n, err[-1] if err else "exited")
            self.proc = None
        else:
            raise XError("no X display could be started among :%d-:%d (%s)" %
                         (self.displays[0], self.displays[-1], last))
        if shutil.which("setxkbmap"):
            _run(["setxkbmap", self.layout], self.env())
        return self

    @staticmethod
    def _locked_by_pid(n):
        try:
            with open("/tmp/.X%d-lock" % n) as f:
                return int(f.read().strip() or 0)
        except (OSError, ValueError):
            return None

    def _locked_by(self, pid):
        return self._locked_by_pid(self.number) == pid

    def _answers(self):
        r = subprocess.run(["xdotool", "getmouselocation"], env=self.env(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return r.returncode == 0

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def xdotool(self, *args):
        return _run(["xdotool"] + list(args), self.env())

    def top_windows(self):
        """The mapped top-level windows: (id, x, y, width, height)."""
        root = int(re.search(r"Window id: (0x[0-9a-f]+)", _run(["xwininfo", "-root"], self.env())).group(1), 16)
        ids = _run(["xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", ""], self.env(),
                   check=False).split()
        wins = []
        for w in map(int, ids):
            if w == root:
                continue
            g = _run(["xdotool", "getwindowgeometry", str(w)], self.env(), check=False)
            m = re.search(r"Position: (-?\d+),(-?\d+).*Geometry: (\d+)x(\d+)", g, re.S)
            if m:
                wins.append((w,) + tuple(int(v) for v in m.groups()))
        return wins

    def screenshot_ppm(self, crop=None):
        """The screen, or the part `crop` (width, height, x, y) of it, as (width, height, RGB bytes)."""
        argv = ["import", "-window", "root"]
        if crop:
            argv += ["-crop", "%dx%d+%d+%d" % crop, "+repage"]
        r = subprocess.run(argv + ["-depth", "8", "ppm:-"], env=self.env(), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=20)
        if r.returncode != 0:
            raise XError("import: %s" % r.stderr.decode(errors="replace").strip())
        return parse_ppm(r.stdout)

    def screenshot_png(self, path, crop=None):
        argv = ["import", "-window", "root"]
        if crop:
            argv += ["-crop", "%dx%d+%d+%d" % crop, "+repage"]
        argv += ["-depth", "8", "-strip", "png:" + path]
        _run(argv, self.env(), timeout=20)


def parse_ppm(data):
    """Binary PPM (P6, maxval 255) to (width, height, pixels)."""
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            i = data.index(b"\n", i) + 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    check_magic = fields[0] == b"P6" and fields[3] == b"255"
    if not check_magic:
        raise XError("not an 8-bit binary PPM")
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[i + 1:i + 1 + w * h * 3]


def write_png(path, ppm):
    """Writes (width, height, RGB bytes) as a PNG: indexed where 256 colours do, so it stays small."""
    w, h, data = ppm
    pixels = [data[i:i + 3] for i in range(0, w * h * 3, 3)]
    palette = sorted(set(pixels))
    if len(palette) <= 256:
        index = {c: i for i, c in enumerate(palette)}
        rows = [bytes([0]) + bytes(index[p] for p in pixels[y * w:(y + 1) * w]) for y in range(h)]
        header, extra = struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0), [(b"PLTE", b"".join(palette))]
    else:
        rows = [b"\0" + data[y * w * 3:(y + 1) * w * 3] for y in range(h)]
        header, extra = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0), []

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + b"".join(chunk(k, b) for k, b in extra) +
                chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


# --- the emulators -----------------------------------------------------------------------------

class Emulator:
    """How to start one emulator with a command, and how to learn its version."""

    def __init__(self, name, binary, package, argv, version, env=None, files=None, needs=()):
        self.name, self.binary, self.package = name, binary, package
        self._argv, self._version, self.env = argv, version, env or {}
        self.files = files or {}
        self.needs = list(needs)

    def installed(self):
        return all(shutil.which(b) for b in [self.binary] + self.needs)

    def argv(self, command):
        return self._argv(command) if self.needs else [self.binary] + self._argv(command)

    def version(self, display_env, seen_env):
        """The emulator's own version; VTE-based ones add their VTE from VTE_VERSION."""
        v = self._version(display_env, seen_env)
        vte = seen_env.get("VTE_VERSION")
        if vte and vte.isdigit():
            n = int(vte)
            v += " (VTE %d.%d.%d)" % (n // 10000, n // 100 % 100, n % 100)
        return v


def _version_of(argv, pattern):
    def get(display_env, seen_env):
        r = subprocess.run(argv, env=display_env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=20)
        m = re.search(pattern, r.stdout.decode(errors="replace"))
        return m.group(1) if m else "?"
    return get


def _from_env(name, convert=lambda v: v):
    def get(display_env, seen_env):
        return convert(seen_env[name]) if name in seen_env else "?"
    return get


def _konsole_version(v):  # 221203 -> 22.12.3
    return "%d.%d.%d" % (int(v) // 10000, int(v) // 100 % 100, int(v) % 100) if v.isdigit() else v


GEOMETRY = "%dx%d+0+0" % (COLS, ROWS)

EMULATORS = [
    Emulator("xterm", "xterm", "xterm",
             lambda c: ["-fa", FONT, "-fs", str(FONT_PT), "-geometry", GEOMETRY, "-e"] + c,
             _from_env("XTERM_VERSION", lambda v: re.sub(r"\D", "", v))),
    Emulator("rxvt-unicode", "urxvt", "rxvt-unicode",
             lambda c: ["-fn", "xft:%s:pixelsize=%d" % (FONT, FONT_PX), "+sb", "-geometry", GEOMETRY, "-e"] + c,
             _version_of(["urxvt", "-help"], r"v(\d[\d.]*)")),
    Emulator("st", "st", "stterm",
             lambda c: ["-f", "%s:pixelsize=%d" % (FONT, FONT_PX), "-g", GEOMETRY, "-e"] + c,
             _version_of(["st", "-v"], r"st (\S+)")),
    Emulator("kitty", "kitty", "kitty",
             lambda c: ["--config", "NONE", "-o", "font_family=" + FONT, "-o", "font_size=%d" % FONT_PT,
                        "-o", "initial_window_width=%dc" % COLS, "-o", "initial_window_height=%dc" % ROWS,
                        "-o", "remember_window_size=no", "-o", "window_padding_width=0",
                        "-o", "placement_strategy=top-left", "-o", "linux_display_server=x11"] + c,
             _version_of(["kitty", "--version"], r"kitty (\S+)"), env={"LIBGL_ALWAYS_SOFTWARE": "1"}),
    Emulator("alacritty", "alacritty", "alacritty",
             lambda c: ["--config-file", "/dev/null", "-o", "font.normal.family=" + FONT,
                        "-o", "font.size=%d" % FONT_PT, "-o", "window.dimensions.columns=%d" % COLS,
                        "-o", "window.dimensions.lines=%d" % ROWS, "-e"] + c,
             _version_of(["alacritty", "--version"], r"alacritty (\S+)"), env={"LIBGL_ALWAYS_SOFTWARE": "1"}),
    Emulator("konsole", "konsole", "konsole",
             lambda c: ["--nofork", "--hide-menubar", "--hide-tabbar", "-p", "TerminalColumns=%d" % COLS,
                        "-p", "TerminalRows=%d" % ROWS, "-p", "Font=%s,%d" % (FONT, FONT_PT),
                        "-p", "ScrollBarPosition=2", "-p", "ShowTerminalSizeHint=false", "-e"] + c,
             _from_env("KONSOLE_VERSION", _konsole_version)),
    Emulator("xfce4-terminal", "xfce4-terminal", "xfce4-terminal",
             lambda c: ["--disable-server", "--hide-menubar", "--hide-toolbar", "--hide-scrollbar",
                        "--geometry", GEOMETRY, "--font", "%s %d" % (FONT, FONT_PT), "-x"] + c,
             _version_of(["xfce4-terminal", "--version"], r"xfce4-terminal (\S+)")),
    Emulator("lxterminal", "lxterminal", "lxterminal",
             lambda c: ["--geometry=%dx%d" % (COLS, ROWS), "-e", " ".join("'%s'" % a for a in c)],
             lambda e, s: _dpkg_version("lxterminal"),
             files={".config/lxterminal/lxterminal.conf":
                    "[general]\nfontname=%s %d\nhidescrollbar=true\nhidemenubar=true\n" % (FONT, FONT_PT)}),
    Emulator("mlterm", "mlterm", "mlterm",
             lambda c: ["-g", GEOMETRY, "--sb=false", "--deffont", FONT, "-w", str(FONT_PX), "-e"] + c,
             _from_env("MLTERM")),
    # foot is a Wayland client only: it runs in Weston, which runs as a window on the X display and
    # passes it the X key presses through its own keymap (so the same layout is set there).
    Emulator("foot", "foot", "foot",
             lambda c: ["sh", "-c", WESTON_THEN_CLIENT, "sh", "foot", "--font", "%s:pixelsize=%d" % (FONT, FONT_PX),
                        "--window-size-chars", "%dx%d" % (COLS, ROWS)] + c,
             _version_of(["foot", "--version"], r"foot version: (\S+)"), needs=["weston"],
             files={"weston.ini": "[core]\nidle-time=0\n[keyboard]\nkeymap_layout=fi\n"
                                  "[shell]\npanel-position=none\nlocking=false\nanimation=none\n"
                                  "startup-animation=none\nbackground-color=0xff303030\n"}),
]
BY_NAME = {e.name: e for e in EMULATORS}

WESTON_THEN_CLIENT = r"""
weston --backend=x11-backend.so --use-pixman --width=1000 --height=640 --socket=ruk-wayland \
  --config="$HOME/weston.ini" &
i=0
while [ ! -S "$XDG_RUNTIME_DIR/ruk-wayland" ]; do
  i=$((i + 1)); [ $i -le 100 ] || { echo "error: weston did not start" >&2; exit 1; }
  sleep 0.1
done
WAYLAND_DISPLAY=ruk-wayland exec "$@"
"""


def _dpkg_version(package):
    r = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL)
    return re.sub(r"-[^-]*$", "", r.stdout.decode()) or "?"


class Running:
    """One emulator on a display, running `command`, in a home folder of its own so no user
    setting reaches it; its window focused and the pointer on it."""

    def __init__(self, display, emulator, command, cwd=None, extra_env=None):
        self.display, self.emulator, self.command = display, emulator, command
        self.home = tempfile.mkdtemp(prefix="ruk-x11-")
        self.cwd = cwd or self.home
        self.extra_env = extra_env or {}
        self.proc = None
        self.window = None

    def env(self):
        runtime = os.path.join(self.home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = self.display.env()
        env.update({"HOME": self.home, "LANG": "C.UTF-8", "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_RUNTIME_DIR": runtime, "XDG_CACHE_HOME": os.path.join(self.home, ".cache")})
        env.update(self.emulator.env)
        env.update(self.extra_env)
        return env

    def start(self, window_timeout=WAIT_SECONDS):
        for rel, text in self.emulator.files.items():
            path = os.path.join(self.home, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        self.log = open(os.path.join(self.home, "emulator.log"), "w+")
        self.proc = subprocess.Popen(self.emulator.argv(self.command), env=self.env(), cwd=self.cwd,
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        try:
            wins = wait_until(lambda: self.proc.poll() is not None or self.display.top_windows(),
                              "the %s window" % self.emulator.name, window_timeout, poll=0.1)
        except TimeoutError as e:
            raise XError("%s: %s; it said: %s" % (self.emulator.name, e, self.log_tail()))
        if self.proc.poll() is not None:
            raise XError("%s exited at start (status %d): %s" % (self.emulator.name, self.proc.returncode,
                                                                 self.log_tail()))
        self.window = max(wins, key=lambda w: w[3] * w[4])
        self.focus()
        return self

    def focus(self):
        w, x, y, width, height = self.window
        self.display.xdotool("mousemove", str(x + width // 2), str(y + height // 2))
        self.display.xdotool("windowfocus", str(w))

    def geometry(self):
        """The window's (x, y, width, height) as it stands now."""
        for w in self.display.top_windows():
            if w[0] == self.window[0]:
                self.window = w
        return self.window[1:]

    def log_tail(self):
        self.log.flush()
        self.log.seek(0)
        lines = [line.strip() for line in self.log.read().splitlines() if line.strip()]
        errors = [line for line in lines if re.search(r"\berr(or)?\b", line, re.I)]
        return " / ".join((errors or lines)[-3:]) or "nothing"

    def key(self, *names, delay_ms=30):
        self.display.xdotool("key", "--delay", str(delay_ms), *names)

    def type(self, text, delay_ms=40):
        self.display.xdotool("type", "--delay", str(delay_ms), text)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, 15)
                self.proc.wait(timeout=5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.proc.pid, 9)
                except ProcessLookupError:
                    pass
                self.proc.wait()
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *exc):
        self.stop()
        return False

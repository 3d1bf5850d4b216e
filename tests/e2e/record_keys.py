#!/usr/bin/env python3
"""Records what each terminal emulator sends for each key the game uses, in its default mode.

    record_keys.py [--out FILE] [EMULATOR...]      (default: every emulator, tests/terminal/emulator_keys.tsv)

Each emulator runs keyrec.py alone on an Xvfb display; xdotool presses every key, each followed by
Ctrl+A as a marker (0x01, which no key of the table sends and no escape sequence holds), so the
bytes between two markers are one key's. A key after which the marker does not come (it opened a
menu, say) is recorded as what came before, and Esc and the marker are pressed until the marker
comes through again. An emulator that cannot start is left out with a comment saying why.
"""

import argparse
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import x11  # noqa: E402

KEYS = (["Up", "Down", "Left", "Right", "KP_Up", "KP_Down", "KP_Left", "KP_Right", "KP_Home", "KP_End",
         "KP_Insert", "KP_Delete", "Home", "End", "Insert", "Delete", "BackSpace", "Tab", "Return", "KP_Enter",
         "Escape", "Ctrl+End"] + ["F%d" % n for n in range(1, 13)] + ["Ctrl+C", "Ctrl+Z", "ä", "ö", "Ä", "Ö"])
XDOTOOL_NAME = {"Ctrl+End": "ctrl+End", "Ctrl+C": "ctrl+c", "Ctrl+Z": "ctrl+z",
                "ä": "adiaeresis", "ö": "odiaeresis", "Ä": "Adiaeresis", "Ö": "Odiaeresis"}
MARKER_KEY, MARKER = "ctrl+a", 0x01
KEY_SECONDS = 1.5


def escape(data):
    """The table's form of the bytes: \\e, \\\\, \\xNN for other control and high bytes, '-' for none."""
    if not data:
        return "-"
    out = []
    for b in data:
        if b == 0x1B:
            out.append("\\e")
        elif b == 0x5C:
            out.append("\\\\")
        elif b < 0x20 or b >= 0x7F:
            out.append("\\x%02x" % b)
        else:
            out.append(chr(b))
    return "".join(out)


class Recording:
    def __init__(self, path):
        self.path = path
        self.offset = 0

    def data(self):
        try:
            with open(self.path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def until_marker(self, timeout):
        """The bytes up to the next marker, and moves past it; None if no marker came in time."""
        deadline = time.monotonic() + timeout
        while True:
            d = self.data()
            i = d.find(bytes([MARKER]), self.offset)
            if i >= 0:
                got, self.offset = d[self.offset:i], i + 1
                return got
            if time.monotonic() > deadline:
                return None
            time.sleep(0.02)


def record(display, emulator):
    """Rows (key, bytes) and notes for one emulator; raises x11.XError if it cannot start."""
    work = tempfile.mkdtemp(prefix="ruk-keyrec-")
    out = os.path.join(work, "keys.bin")
    cmd = [sys.executable if os.path.isabs(sys.executable) else "python3", os.path.join(HERE, "keyrec.py"), out]
    notes = []
    with x11.Running(display, emulator, cmd) as run:
        try:
            x11.wait_until(lambda: os.path.exists(out + ".env"), "the recorder in %s" % emulator.name)
        except TimeoutError as e:
            raise x11.XError("%s: %s; it said: %s" % (emulator.name, e, run.log_tail()))
        with open(out + ".env") as f:
            seen = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        rec = Recording(out)
        resync(run, rec, "the first marker")
        rows = []
        for key in KEYS:
            run.key(XDOTOOL_NAME.get(key, key), MARKER_KEY)
            got = rec.until_marker(KEY_SECONDS)
            if got is None:
                got = rec.data()[rec.offset:]
                notes.append("%s %s: kept by the emulator; the keys after it reached the program only after Esc"
                             % (emulator.name, key))
                resync(run, rec, "the marker after %s" % key)
            rows.append((key, got))
        version = emulator.version(run.env(), seen)
        open(out + ".stop", "w").close()
    return version, seen.get("TERM", "?"), rows, notes


def resync(run, rec, what):
    """Presses the marker (and Esc, to close whatever opened) until the marker comes through."""
    deadline = time.monotonic() + x11.WAIT_SECONDS
    first = True
    while time.monotonic() < deadline:
        if not first:
            run.focus()
            run.key("Escape")
        run.key(MARKER_KEY)
        if rec.until_marker(0.8) is not None:
            return
        first = False
    raise x11.XError("%s: %s never came through" % (run.emulator.name, what))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(HERE, "..", "terminal", "emulator_keys.tsv"))
    ap.add_argument("emulators", nargs="*", default=[e.name for e in x11.EMULATORS])
    a = ap.parse_args()
    lines = ["# What each terminal emulator sends for each key the game uses, in its default mode",
             "# (raw terminal, no keypad-transmit string), recorded by tests/e2e/record_keys.py with real key",
             "# presses from xdotool under Xvfb, Finnish keyboard layout, NumLock off, LANG=C.UTF-8; foot, a",
             "# Wayland client, in Weston running as a window on that display with the same layout.",
             "# Bytes: \\e is 0x1B, \\\\ a backslash, \\xNN any other byte below 0x20 or from 0x7F up; '-' nothing.",
             "# emulator\tversion\tTERM\tkey\tbytes"]
    body = []
    with x11.Display() as display:
        for name in a.emulators:
            emulator = x11.BY_NAME[name]
            if not emulator.installed():
                lines.append("# %s: not recorded: %s is not installed" % (name, " or ".join([emulator.binary] + emulator.needs)))
                continue
            try:
                version, term, rows, notes = record(display, emulator)
            except x11.XError as e:
                why = str(e).replace("\n", " ")
                lines.append("# %s: not recorded: it does not start here (%s)" % (name, why))
                print("%s: not recorded: %s" % (name, why), file=sys.stderr)
                continue
            lines.extend("# " + n for n in notes)
            body.extend("%s\t%s\t%s\t%s\t%s" % (name, version, term, key, escape(got)) for key, got in rows)
            print("%s %s TERM=%s: %d keys" % (name, version, term, len(rows)), file=sys.stderr)
    with open(a.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines + body) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A byte recorder to run inside a terminal emulator: what the emulator sends for each key.

    keyrec.py OUT

Puts the terminal in raw mode as the game does (no echo, no signals, no CR to LF, and no
keypad-transmit string sent, so the emulator stays in its default mode), then appends every byte
read to OUT as it comes. Before reading it writes OUT.env: the environment variables by which the
emulator names itself, one NAME=value a line, so the driver learns TERM and the markers. It runs
until the emulator closes the terminal or OUT.stop appears.
"""

import os
import select
import sys
import termios
import tty

MARKERS = ["TERM", "COLORTERM", "TERM_PROGRAM", "TERM_PROGRAM_VERSION", "XTERM_VERSION", "VTE_VERSION",
           "KONSOLE_VERSION", "KITTY_WINDOW_ID", "ALACRITTY_WINDOW_ID", "ALACRITTY_LOG", "MLTERM",
           "WT_SESSION", "COLORFGBG"]


def main():
    out = sys.argv[1]
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    try:
        fd = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_APPEND, 0o644)
        env = "".join("%s=%s\n" % (k, os.environ[k]) for k in MARKERS if k in os.environ)
        with open(out + ".env.tmp", "w") as f:
            f.write(env)
        os.rename(out + ".env.tmp", out + ".env")  # its presence says: recording
        os.write(1, b"keyrec: recording\r\n")
        while not os.path.exists(out + ".stop"):
            ready, _, _ = select.select([0], [], [], 0.2)
            if not ready:
                continue
            data = os.read(0, 4096)
            if not data:
                break
            os.write(fd, data)
    except OSError:
        pass  # the terminal went away
    finally:
        termios.tcsetattr(0, termios.TCSANOW, saved)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Records what a terminal answers to the game's question at start, to run inside an emulator.

    answerrec.py OUT QUERY-HEX

Puts the terminal in raw mode as the game does, writes the query (given in hex), and appends
every byte read to OUT until the answer to the primary device-attributes request (CSI ? ... c),
which closes the query, has come and a little more time has passed, or 5 s have. Then writes
OUT.env: the variables by which the emulator names itself, and OUT.done.
"""

import os
import re
import select
import sys
import termios
import time
import tty

MARKERS = ["TERM", "COLORTERM", "TERM_PROGRAM", "XTERM_VERSION", "VTE_VERSION", "KONSOLE_VERSION",
           "KITTY_WINDOW_ID", "ALACRITTY_WINDOW_ID", "ALACRITTY_LOG", "MLTERM", "TMUX", "STY"]
PRIMARY = re.compile(rb"\x1b\[\?[0-9;]*c")
AFTER_SECONDS = 0.3  # late answers a terminal sends behind the closing one
BOUND_SECONDS = 5.0


def main():
    out, query = sys.argv[1], bytes.fromhex(sys.argv[2])
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    data = b""
    try:
        os.write(1, query)
        deadline = time.monotonic() + BOUND_SECONDS
        while time.monotonic() < deadline:
            ready, _, _ = select.select([0], [], [], 0.05)
            if ready:
                data += os.read(0, 4096)
                if PRIMARY.search(data):
                    deadline = min(deadline, time.monotonic() + AFTER_SECONDS)
    finally:
        termios.tcsetattr(0, termios.TCSANOW, saved)
    with open(out, "wb") as f:
        f.write(data)
    with open(out + ".env", "w") as f:
        f.write("".join("%s=%s\n" % (k, os.environ[k]) for k in MARKERS if k in os.environ))
    open(out + ".done", "w").close()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Screenshots of the real game in xterm under Xvfb (80x25 cells of DejaVu Sans Mono), as PNG.

    screenshots.py --ruk PATH --fixture FILE --out DIR

Plays the run of the end-to-end test in xterm and keeps a picture at each of its moments, each
taken when the logo's band of light stands on it and blinking text shows: title, menu, rules (the
idea screen, visited from the menu), turn, take (the dialog), victory, winners, farewell; and the
rules of ruk --language=en (rules-en).
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import x11  # noqa: E402
from emulators_e2e import NEAR, VGA, Failed, Run, menu_in_vga, play  # noqa: E402

WHITE = VGA[15]
# Where the logo's bottom row stands in each moment (the band at its best shows it bright white),
# and what else must show: the dialog's row, the blinking lines, in their visible phase.
# The take dialog holds the logo as the turn screen left it.
BRIGHT_ROW = {"title": 12, "menu": 3, "turn": 19, "victory": 19, "winners": 7}
ALSO = {
    "take": lambda s: all(s.shows(14, c, VGA[13]) for c in (30, 34, 38, 42, 46)),
    "victory": lambda s: s.has(10, range(20, 38), VGA[9], NEAR, 20),
    "winners": lambda s: s.has(9, range(20, 25), VGA[14], NEAR, 10),
    "farewell": lambda s: s.has(23, range(18, 50), VGA[11], NEAR, 20),
}


def text_area(shot):
    """The 80x25 cells alone, without the emulator's border."""
    x0, y0, cw, ch = shot.grid
    w, h = round(80 * cw), round(25 * ch)
    rows = [shot.data[((y0 + y) * shot.w + x0) * 3:((y0 + y) * shot.w + x0 + w) * 3] for y in range(h)]
    return w, h, b"".join(rows)


def photographer(out, sizes):
    def snap(name, run, pred):
        shot = run.wait(pred, "the moment for %s.png" % name)
        path = os.path.join(out, "%s.png" % name)
        x11.write_png(path, text_area(shot))
        sizes[name] = os.path.getsize(path)

    def moment(name, run):
        row = BRIGHT_ROW.get(name)
        also = ALSO.get(name, lambda s: True)
        snap(name, run, lambda s: (row is None or s.has(row, range(30, 42), WHITE, NEAR, 20)) and also(s))
        if name == "menu":  # the rules, and back to entry 1, where the run goes on
            run.key("Down")
            run.wait(lambda s: menu_in_vga(s, 2), "entry 2 highlighted")
            run.key("Return")
            snap("rules", run, lambda s: s.has(3, range(20, 31), VGA[12], NEAR) and s.has(10, range(1, 60), VGA[10], NEAR))
            run.key("x")
            run.wait(lambda s: menu_in_vga(s, 2), "the menu after the rules")
            run.key("Up")
            run.wait(lambda s: menu_in_vga(s, 1), "entry 1 highlighted")
    return moment


def english_rules(display, emulator, ruk, fixture, out, sizes):
    """The rules screen of ruk --language=en, entry 2 of the menu."""
    run = Run(display, emulator, ruk, fixture, args=["--language=en"])
    try:
        run.start()
        run.wait(lambda s: s.has(14, range(28, 43), VGA[7], NEAR) or s.has(14, range(28, 43), VGA[8], NEAR),
                 "the title screen's signature")
        run.key("x")
        run.wait(lambda s: s.has(12, range(30, 40), VGA[12], NEAR), "the menu, entry 1 highlighted")
        run.key("Down")
        run.wait(lambda s: s.has(13, range(33, 38), VGA[12], NEAR), "entry 2 highlighted")
        run.key("Return")
        shot = run.wait(lambda s: s.has(3, range(20, 38), VGA[12], NEAR) and s.has(10, range(1, 50), VGA[10], NEAR),
                        "the rules in English")
        path = os.path.join(out, "rules-en.png")
        x11.write_png(path, text_area(shot))
        sizes["rules-en"] = os.path.getsize(path)
    finally:
        run.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ruk", required=True)
    ap.add_argument("--fixture", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--emulator", default="xterm", choices=sorted(x11.BY_NAME))
    ap.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                    help="set in the emulator's environment (to try a setting by hand)")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    sizes = {}
    try:
        with x11.Display() as display:
            play(display, x11.BY_NAME[a.emulator], a.ruk, a.fixture,
                 extra_env=dict(kv.split("=", 1) for kv in a.env), moment=photographer(a.out, sizes))
            english_rules(display, x11.BY_NAME[a.emulator], a.ruk, a.fixture, a.out, sizes)
    except (x11.XError, Failed, TimeoutError) as e:
        print("screenshots: %s" % e, file=sys.stderr)
        return 1
    finally:
        for name, size in sizes.items():
            print("%s/%s.png %d bytes" % (a.out, name, size))
    return 0


if __name__ == "__main__":
    sys.exit(main())

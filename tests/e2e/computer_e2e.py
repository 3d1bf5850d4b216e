#!/usr/bin/env python3
"""The built ruk binary against its computer opponent (--computer, --computer=easy) in tmux, as
ruk_e2e.py runs it: whole matches from the menu to the winners, the player reading the pyramid
off the screen as a person would.

    computer_e2e.py --ruk PATH --fixture FILE CASE
"""

import functools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ruk_e2e  # noqa: E402
from ruk_e2e import (Failed, Pane, SCENE_SECONDS, check, choose, is_menu, is_title, read_bytes,  # noqa: E402
                     run_plain, wait_highlight, wait_list)

STATUS = "RUK - Vettola Studios productions 1998 - VUOROSSA : "
PLAYER = "Anna"
COMPUTER = "KONE"


def board(s):
    """The standing blocks of pyramid rows 1-5 as the screen shows them. The blocks of a row
    stand from its left end on, never with a gap."""
    counts = []
    for r in range(1, 6):
        cells = "".join(s[4 + 2 * r - 1][36 - 2 * r + 4 * i - 1] for i in range(1, r + 1))
        n = len(cells.rstrip(" "))
        check(cells == "█" * n + " " * (r - n), "row %d shows %r: not its leftmost blocks" % (r, cells))
        counts.append(n)
    return counts


def mover_loses(rows):
    """Misère Nim: the player to move loses against best play."""
    if not any(rows):
        return False
    if all(n <= 1 for n in rows):
        return sum(rows) % 2 == 1
    return functools.reduce(lambda a, b: a ^ b, rows) == 0


def winning_take(rows):
    """A take that leaves the other player lost, or one block from the first row that has one."""
    for r, n in enumerate(rows):
        for count in range(1, n + 1):
            after = list(rows)
            after[r] -= count
            if mover_loses(after):
                return r + 1, count
    return first_row_single(rows)


def first_row_single(rows):
    return next(r + 1 for r, n in enumerate(rows) if n), 1


def turn_of(s):
    return s[0][len(STATUS):].rstrip() if s[0].startswith(STATUS) else None


def waiting_for_row(s, name):
    """The turn screen of `name`, waiting for a row key: no question under the prompt."""
    return turn_of(s) == name and s[14][25:].startswith("Valitse rivi, %s..." % name.upper()) and not s[15].strip()


def is_victory(s):
    return "Would you like to see last 10 winners in RUK? [Y/N]" in s[14]


def setup(p, level):
    """From the menu to the first turn screen, the computer typing its own name."""
    choose(p, 1)
    p.wait_text(11, 28, "Tervetuloa RUK-pelin pariin!", SCENE_SECONDS)
    p.keys("x")
    p.wait_text(5, 10, "Pelaaja 1, kirjoita nimesi: ", SCENE_SECONDS)
    p.type(PLAYER)
    p.wait_text(5, 39, PLAYER)
    p.keys("Enter")
    p.wait_text(7, 10, "Se on hyvä nimi!")
    p.keys("x")
    p.wait_text(5, 10, "Pelaaja 2, kirjoita nimesi:")
    p.wait_text(7, 10, "Sekin on hyvä nimi!", SCENE_SECONDS)
    s = p.screen()
    check(s[4][38:38 + len(COMPUTER) + 1] == COMPUTER + " ", "player 2's name as typed: %r" % s[4])
    check(p.stays(lambda s: not s[7].strip(), 0.5), "the remark did not wait for the player's key (%s)" % level)
    p.keys("x")
    p.wait_text(8, 1, "THANX 4 THE NAMEZ!")
    p.keys("x")
    p.wait_text(10, 10, "TO THE GAME OF THE GAME OF THE GAME!", SCENE_SECONDS)
    p.keys("x")


def play(p, strategy):
    """Plays player 1 by `strategy` until the victory screen; returns the computer's takes as
    (rows before, rows after), and how many of its turn screens were seen waiting."""
    takes, seen = [], 0
    while True:
        s = p.wait_for(lambda s: waiting_for_row(s, PLAYER) or is_victory(s), "the player's turn", SCENE_SECONDS)
        if is_victory(s):
            return takes, seen
        rows = board(s)
        row, count = strategy(rows)
        p.type(str(row))
        p.wait_for(lambda s: s[15].strip(), "the take dialog of row %d" % row)
        p.type("y" if rows[row - 1] == 1 else str(count))
        after = list(rows)
        after[row - 1] -= count
        # Its turn screen stands for its think, about a second; a loaded machine may look too late.
        s = p.wait_for(lambda s: waiting_for_row(s, COMPUTER) or waiting_for_row(s, PLAYER) or is_victory(s),
                       "the computer's turn", SCENE_SECONDS)
        if waiting_for_row(s, COMPUTER):
            seen += 1
            check(board(s) == after, "after the player's take: %s, want %s" % (board(s), after))
            s = p.wait_for(lambda s: waiting_for_row(s, PLAYER) or is_victory(s), "the computer's take", SCENE_SECONDS)
        if is_victory(s):
            return takes, seen
        takes.append((after, board(s)))


def check_legal(takes):
    for before, after in takes:
        changed = [r for r in range(5) if before[r] != after[r]]
        check(len(changed) == 1 and after[changed[0]] < before[changed[0]],
              "the computer's take from %s to %s is not one row's right-hand end" % (before, after))


def match_case(level_args, strategy, winner, loser, answer):
    def run(a):
        with open(a.fixture, "rb") as f:
            old = f.read().split(b"\r\n")[:10]
        with Pane(a.ruk) as p:
            p.copy_in(a.fixture, "ruk.vek")
            p.run_ruk(args=level_args)
            p.wait_for(is_title, "the title screen")
            p.keys("x")
            p.wait_for(is_menu, "the main menu")
            setup(p, level_args)
            takes, seen = play(p, strategy)
            check_legal(takes)
            check(takes, "the computer made no take")
            check(seen, "no turn screen of the computer's was seen")
            p.wait_text(12, 10, "Wow, %s! You've beaten %s in  R U K !" % (winner.upper(), loser.upper()), SCENE_SECONDS)
            p.type(answer)
            if answer == "y":
                p.wait_text(6, 10, "LAST 10 WINNERS IN", SCENE_SECONDS)
                wait_list(p, [winner] + [n.decode("cp437") for n in old[:9]], "the list with the winner newest")
                p.keys("Enter")
            else:
                p.wait_text(10, 30, "Whatever ya say..", SCENE_SECONDS)
                p.keys("x")
            p.wait_for(is_menu, "the menu after the match", SCENE_SECONDS)
            want = winner.encode("cp437") + b"\r\n" + b"".join(n + b"\r\n" for n in old[:9])
            check(read_bytes(p.path("ruk.vek")) == want, "ruk.vek: %r" % read_bytes(p.path("ruk.vek")))
            wait_highlight(p, 1)
            p.keys("Up")
            wait_highlight(p, 5)
            p.keys("Enter")
            check(p.wait_exit(SCENE_SECONDS) == 0, "exit status")
            p.check_restored()
    return run


def case_options(a):
    """--help names the options; anything else after --computer is refused as any other
    argument is, before a screen is drawn."""
    r = run_plain(a.ruk, "--help")
    out = r.stdout.decode()
    check(r.returncode == 0, "--help: status %d" % r.returncode)
    for piece in ["ruk [--computer[=easy]]", "  --computer ", "  --computer=easy "]:
        check(piece in out, "--help says nothing of %r:\n%s" % (piece, out))
    for args, message in [(["--computer=hard"], "unknown argument '--computer=hard'"),
                          (["--computer", "x"], "unknown argument 'x'"),
                          (["--computer", "--help"], "too many arguments"),
                          (["--computer="], "unknown argument '--computer='")]:
        r = run_plain(a.ruk, *args)
        err = r.stderr.decode()
        check(r.returncode == 2 and not r.stdout and message in err and "Usage: ruk" in err,
              "%r: status %d, stdout %r, stderr %r" % (args, r.returncode, r.stdout, err))


CASES = {
    "computer_options": case_options,
    # One block from the first row that has one: the computer finds the winning line.
    "computer_wins": match_case(["--computer"], first_row_single, COMPUTER, PLAYER, "y"),
    # The first player has a winning take (the nim-sum of 1..5 is 1) and keeps the line.
    "computer_beaten": match_case(["--computer"], winning_take, PLAYER, COMPUTER, "n"),
    "computer_easy": match_case(["--computer=easy"], winning_take, PLAYER, COMPUTER, "y"),
}


if __name__ == "__main__":
    # ruk_e2e.py's runner and arguments, for these cases.
    ruk_e2e.CASES.clear()
    ruk_e2e.CASES.update(CASES)
    sys.exit(ruk_e2e.main())

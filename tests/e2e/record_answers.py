#!/usr/bin/env python3
"""Records what each terminal emulator answers to the game's question at start.

    record_answers.py [--out FILE] [TERMINAL...]   (default: every emulator, then tmux and screen
                                                   inside xterm; tests/terminal/terminal_answers.tsv)

Each emulator runs answerrec.py alone on an Xvfb display, which writes the query and records the
bytes that come back; tmux and screen run it inside xterm, so they answer as the inner terminal.
A terminal that cannot start keeps the row the file had for it (recorded elsewhere, maybe with
an earlier question, which the comment above it says), or is left out with a comment saying why.
"""

import argparse
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import x11  # noqa: E402
from record_keys import escape  # noqa: E402

# XTVERSION, secondary device attributes, XTGETTCAP of RGB and Tc, DECRQSS of the cursor style,
# and primary device attributes last, which every terminal answers: the game's whole question.
QUERY = b"\x1b[>q\x1b[>c\x1bP+q524742;5463\x1b\\\x1bP$q q\x1b\\\x1b]12;?\x07\x1b[c"
INNER = {
    "tmux": lambda cmd: ["tmux", "-L", "ruk-answers", "-f", "/dev/null", "new-session", " ".join(cmd)],
    "screen": lambda cmd: ["screen", "-c", "/dev/null", "-S", "ruk-answers"] + cmd,
}


def record(display, name):
    """(version, TERM, answer bytes); raises x11.XError if the terminal cannot start."""
    work = tempfile.mkdtemp(prefix="ruk-answers-")
    out = os.path.join(work, "answers.bin")
    python = sys.executable if os.path.isabs(sys.executable) else "python3"
    cmd = [python, os.path.join(HERE, "answerrec.py"), out, QUERY.hex()]
    emulator = x11.BY_NAME["xterm" if name in INNER else name]
    if name in INNER:
        if not shutil.which(name):
            raise x11.XError("%s is not installed" % name)
        cmd = INNER[name](cmd)
    try:
        with x11.Running(display, emulator, cmd) as run:
            try:
                x11.wait_until(lambda: os.path.exists(out + ".done"), "the answers in %s" % name)
            except TimeoutError as e:
                raise x11.XError("%s: %s; it said: %s" % (name, e, run.log_tail()))
            with open(out + ".env") as f:
                seen = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
            with open(out, "rb") as f:
                answers = f.read()
            version = inner_version(name) if name in INNER else emulator.version(run.env(), seen)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return version, seen.get("TERM", "?"), answers


def inner_version(name):
    import re
    import subprocess
    r = subprocess.run([name, "-V"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    m = re.search(r"(\d[\w.]*)", r.stdout.decode(errors="replace"))
    return m.group(1) if m else "?"


def kept_rows(path):
    """The rows of an earlier recording, by terminal: (the question they answered, the row)."""
    rows, query = {}, None
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.startswith("# query\t"):
                    query = line.split("\t", 1)[1]
                m = line.startswith("# ") and " asked " in line and line.split(":", 1)[0][2:]
                if m:
                    rows[m] = (line.rsplit(" asked ", 1)[1], None)
                elif line and not line.startswith("#"):
                    name = line.split("\t", 1)[0]
                    asked = rows.get(name, (query, None))[0]
                    rows[name] = (query if asked == "the same question" else asked, line)
    except FileNotFoundError:
        pass
    return {k: v for k, v in rows.items() if v[1]}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(HERE, "..", "terminal", "terminal_answers.tsv"))
    ap.add_argument("terminals", nargs="*", default=[e.name for e in x11.EMULATORS] + list(INNER))
    a = ap.parse_args()
    lines = ["# What each terminal answers to the game's question at start, recorded by",
             "# tests/e2e/record_answers.py under Xvfb (tmux and screen inside xterm, as the inner terminal).",
             "# query\t" + escape(QUERY),
             "# Bytes: \\e is 0x1B, \\\\ a backslash, \\xNN any other byte below 0x20 or from 0x7F up; '-' nothing.",
             "# terminal\tversion\tTERM\tanswers"]
    body = []
    kept = kept_rows(a.out)
    with x11.Display() as display:
        for name in a.terminals:
            why = None
            if name not in INNER and not x11.BY_NAME[name].installed():
                why = "it is not installed"
            else:
                try:
                    version, term, answers = record(display, name)
                except x11.XError as e:
                    why = str(e).replace("\n", " ")
                    print("%s: not recorded: %s" % (name, why), file=sys.stderr)
            if why and name in kept:
                query, row = kept[name]
                lines.append("# %s: not recorded here (%s); its row as recorded elsewhere, asked %s" %
                             (name, why, "the same question" if query == escape(QUERY) else query))
                body.append(row)
                continue
            if why:
                lines.append("# %s: not recorded: %s" % (name, why))
                continue
            body.append("%s\t%s\t%s\t%s" % (name, version, term, escape(answers)))
            print("%s %s TERM=%s: %s" % (name, version, term, escape(answers)), file=sys.stderr)
    with open(a.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines + body) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

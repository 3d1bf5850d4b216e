#!/usr/bin/env python3
"""The zip for players that scripts/windows makes: ruk.exe, the supplied winners file, the
licence and a README for players, the text files with CR LF as Notepad reads them everywhere,
the README plain text (no Markdown) that fits the 80-column console, under 60 lines.

    zip_test.py ZIP     (exit status 77, skipped, where there is no zip yet)
"""

import re
import sys
import zipfile

MAX_LINES = 60
MAX_COLUMNS = 79
# What Markdown would show as markup: a heading, a fence, a table, code, a link or a picture.
MARKDOWN = re.compile(r"^(#|```|\|)|`|\]\(")


def problems(archive):
    found = []
    names = sorted(archive.namelist())
    if names != ["LICENSE.txt", "README.txt", "ruk.exe", "ruk.vek"]:
        found.append("the zip holds %s" % names)
    for name in ("README.txt", "LICENSE.txt"):
        if name not in names:
            continue
        text = archive.read(name)
        bare = text.replace(b"\r\n", b"")
        if not text.endswith(b"\r\n") or b"\n" in bare or b"\r" in bare:
            found.append("%s does not end every line with CR LF" % name)
    if "README.txt" not in names:
        return found
    try:
        lines = archive.read("README.txt").decode("ascii").split("\r\n")[:-1]
    except UnicodeDecodeError as e:
        return found + ["README.txt is not plain ASCII text: %s" % e]
    if len(lines) >= MAX_LINES:
        found.append("README.txt has %d lines, not under %d" % (len(lines), MAX_LINES))
    found += ["README.txt line %d has %d columns: %r" % (n, len(line), line)
              for n, line in enumerate(lines, 1) if len(line) > MAX_COLUMNS]
    found += ["README.txt line %d looks like Markdown: %r" % (n, line)
              for n, line in enumerate(lines, 1) if MARKDOWN.search(line)]
    return found


def main():
    try:
        archive = zipfile.ZipFile(sys.argv[1])
    except FileNotFoundError:
        print("skipped: no %s yet (scripts/windows makes it)" % sys.argv[1])
        return 77
    found = problems(archive)
    for line in found:
        print("FAIL " + line)
    if not found:
        print("ok: %s" % ", ".join(sorted(archive.namelist())))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

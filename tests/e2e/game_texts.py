"""The game's texts as src/scenes/texts.hpp writes them, for the cases that check that a screen
shows one of them: read from the game's own table rather than copied.

    texts("kFarewellLines")            the Finnish texts of a table (or of one text), in order
    texts("kFarewellLines", "en")      the English ones
    finnish_words()                    the words of the Finnish texts that no English one has
"""

import os
import re

TEXTS_HPP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "scenes", "texts.hpp")
LITERAL = r'"(?:[^"\\]|\\.)*"'
# A text in one language only, or a Finnish and an English one in braces.
ENTRY = re.compile(r"\{\s*(%s)\s*,\s*(%s)\s*\}|(%s)" % (LITERAL, LITERAL, LITERAL))


def _unquote(literal):
    return re.sub(r"\\(.)", r"\1", literal[1:-1])


def texts(name, language="fi"):
    with open(TEXTS_HPP, encoding="utf-8") as f:
        source = f.read()
    # One text (Text) or a table of them (std::array<Text, N>), up to the ";" that ends a line.
    m = re.search(r"constexpr\s+(Text|std::array<\w+, \d+>)\s+%s\s*=\s*(.*?);[ \t]*$" % re.escape(name),
                  source, re.S | re.M)
    if not m:
        raise KeyError("no text %s in %s" % (name, TEXTS_HPP))
    kind, body = m.groups()
    if kind != "Text":
        body = body.strip()[1:-1]
    out = []
    for fi, en, same in ENTRY.findall(body):
        out.append(_unquote(same) if same else _unquote(fi if language == "fi" else en))
    return out


def finnish_words():
    with open(TEXTS_HPP, encoding="utf-8") as f:
        names = re.findall(r"constexpr\s+(?:Text|std::array<Text, \d+>)\s+(\w+)\s*=", f.read())
    word = re.compile(r"[^\W\d_]{3,}")
    finnish = {w for n in names for t in texts(n, "fi") for w in word.findall(t)}
    english = {w for n in names for t in texts(n, "en") for w in word.findall(t)}
    return finnish - english

#pragma once
// What the game knows of the terminal it runs in, found out once at start (TERM, its terminfo
// entry, the environment) and handed to the console.

#include <string>
#include <utility>
#include <vector>

#include "base/environment.hpp"
#include "terminal/charset.hpp"

namespace ruk {

class Terminfo;

enum class ColorMode { Ansi16, Palette256, TrueColor };

struct TerminalProfile {
  ColorMode colorMode = ColorMode::Ansi16;
  // Erases fill with the current background; without it they show the terminal's own default
  // background, which need not be black.
  bool backColorErase = false;
  // An erase may reach the black around the screen in a larger window: it erases in the pen's
  // background and every view of the window keeps that. Not so inside tmux, which shows the
  // colour but leaves it out of what it captures of a pane, nor inside screen, which erases in
  // its own default background unless set otherwise: there that black goes out as spaces.
  bool erasesAroundScreen = false;
  // The cursor's look where the terminal can change it: whole sequences ready to send, empty
  // where it cannot. A colour goes out as cursorColorPrefix + "#RRGGBB" + cursorColorSuffix.
  // cursorColorReset can be empty where the colour can be set but not put back (rxvt-unicode
  // has no way to name its own colour again).
  std::string cursorUnderline;   // a VGA-like underline cursor
  std::string cursorShapeReset;  // the terminal's own shape back
  std::string cursorColorPrefix;
  std::string cursorColorSuffix;
  std::string cursorColorReset;  // the terminal's own cursor colour back
  // How each code page 437 byte goes out, and which set typed bytes are in.
  GlyphSet glyphs;
  // Key sequences the terminal's entry names beyond those the decoder knows by itself:
  // the bytes and the console's key text ("\0S" for Delete, ...).
  std::vector<std::pair<std::string, std::string>> keys;
};

// A terminal of the xterm kind that its platform knows by itself and does not ask (Windows
// Terminal, the page's xterm.js): 24-bit colour, erases in the current background. Its cursor
// is left as it is, since nothing told the game how it looks.
TerminalProfile knownXtermProfile();

// From the environment, TERM's terminfo entry (null when there is none that reads) and the
// locale's character set.
TerminalProfile profileFor(const Environment& env, const Terminfo* entry, Charset charset = Charset::Utf8);

}  // namespace ruk

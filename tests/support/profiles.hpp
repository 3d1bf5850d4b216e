#pragma once
// Terminals described as the detection at start describes them, for tests and the benchmark.

#include "console/terminal_profile.hpp"

namespace ruk::test {

// xterm as its terminfo entry has it: back-colour erase and the cursor's shape (Ss, Se) and
// colour (Cs, Cr); the underline is the blinking one, as on a VGA screen.
inline TerminalProfile xtermProfile(ColorMode mode = ColorMode::Palette256) {
  TerminalProfile profile;
  profile.colorMode = mode;
  profile.backColorErase = true;
  profile.cursorUnderline = "\x1b[3 q";
  profile.cursorShapeReset = "\x1b[2 q";
  profile.cursorColorPrefix = "\x1b]12;";
  profile.cursorColorSuffix = "\a";
  profile.cursorColorReset = "\x1b]112\a";
  return profile;
}

// A terminal whose erases show its own default background and whose cursor cannot change.
inline TerminalProfile plainProfile(ColorMode mode) {
  TerminalProfile profile;
  profile.colorMode = mode;
  return profile;
}

}  // namespace ruk::test

#pragma once
// Terminals described as the detection at start describes them, for tests and the benchmark.

#include "terminal/terminal_profile.hpp"

namespace ruk::test {

// xterm as its terminfo entry has it: back-colour erase and the cursor's shape (Ss, Se) and
// colour (Cs, Cr); the underline is the blinking one, as on a VGA screen.
TerminalProfile xtermProfile(ColorMode mode = ColorMode::Palette256);

// A terminal whose erases show its own default background and whose cursor cannot change.
TerminalProfile plainProfile(ColorMode mode);

}  // namespace ruk::test

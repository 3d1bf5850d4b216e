#pragma once
// The terminal's description as this system keeps it: TERM's compiled terminfo entry.

#include <optional>

#include "base/environment.hpp"
#include "terminal/terminal_profile.hpp"
#include "terminal/terminfo.hpp"

namespace ruk {

// The entry of $TERM: the first file on the search path that reads as an entry. Nullopt when
// there is none, and for anything but a regular file of sane size (a FIFO must not hang us).
std::optional<Terminfo> loadTerminfo(const Environment& env);

// What the terminal can do: profileFor with the entry looked up where the system keeps it.
TerminalProfile detectProfile(const Environment& env, Charset charset = Charset::Utf8);

}  // namespace ruk

#pragma once
// What every platform's main does, once it has its terminal, clock and profile.

#include <functional>
#include <string>

#include "base/clock.hpp"
#include "platform/options.hpp"
#include "terminal/terminal.hpp"
#include "terminal/terminal_profile.hpp"

namespace ruk {

// The game on `terminal` to its end: the scenes from the title, over a console, with the winners
// at `winnersPath` in this platform's store, as `options` choose, and the report of a failure
// that ends it. `typed`: bytes that came before the console took the terminal. Returns the exit
// status.
int playGame(Terminal& terminal, Clock& clock, const TerminalProfile& profile, const std::string& winnersPath,
             const PlayOptions& options, std::string typed = {});

// Runs `play` and returns its exit status, whichever way it ends. Every exception is caught here:
// one that escaped main would end the program without unwinding, and no destructor would give
// the terminal back. A lost terminal ends with its status, first by `endBySignal` where a signal
// ended the game (when given); anything else is an internal error, told on stderr once
// `restoreNow` has put the terminal back.
int runGuarded(const std::function<int()>& play, void (*restoreNow)(), void (*endBySignal)(int) = nullptr);

}  // namespace ruk

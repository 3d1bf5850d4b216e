#include "platform/program.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include "base/failure.hpp"
#include "console/console.hpp"
#include "game/game.hpp"
#include "game/scene_loop.hpp"
#include "platform/platform.hpp"
#include "scenes/scenes.hpp"

namespace ruk {

namespace {

constexpr int kInternalErrorStatus = 70;  // EX_SOFTWARE

int internalError(const char* what, void (*restoreNow)()) {
  // Normally the terminal has been put back on unwinding; this covers anything left.
  if (restoreNow) restoreNow();
  std::fprintf(stderr, "ruk: %s\n", what);
  return kInternalErrorStatus;
}

}  // namespace

int playGame(Terminal& terminal, Clock& clock, const TerminalProfile& profile, const std::string& winnersPath,
             const PlayOptions& options, std::string typed) {
  Console console(terminal, clock, profile);
  console.typedBefore(std::move(typed));
  Game game(console, winnersStore());
  game.winnersPath = winnersPath;
  game.opponent = options.opponent;
  game.language = options.language;
  return runProgram(game, runScene);
}

int runGuarded(const std::function<int()>& play, void (*restoreNow)(), void (*endBySignal)(int)) {
  try {
    return play();
  } catch (const TerminalLost& lost) {
    // Everything is unwound and the terminal put back: end as the signal that ended the game.
    if (lost.signal != 0 && endBySignal) endBySignal(lost.signal);
    return lost.exitStatus;
  } catch (const std::exception& e) {
    return internalError(e.what(), restoreNow);
  } catch (...) {
    return internalError("unexpected internal failure", restoreNow);
  }
}

}  // namespace ruk

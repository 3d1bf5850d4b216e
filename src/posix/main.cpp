#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "cli/options.hpp"
#include "console/terminal_profile.hpp"
#include "console/terminal_query.hpp"
#include "posix/posix_terminal.hpp"
#include "scene_loop.hpp"

namespace {

constexpr int kInternalErrorStatus = 70;  // EX_SOFTWARE

int internalError(const char* what) {
  // Normally the PosixTerminal has already restored on unwinding; this covers anything left.
  ruk::PosixTerminal::restoreNow();
  std::fprintf(stderr, "ruk: %s\n", what);
  return kInternalErrorStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // Every exception is caught here: one that escaped main would end the program without
  // unwinding, and no destructor would give the terminal back.
  try {
    ruk::WinnersPlace place;
    if (auto status = ruk::startUp(argc, argv, place, ruk::PosixTerminal::unusableReason)) return *status;
    const ruk::Environment env = ruk::processEnvironment();
    ruk::TerminalProfile profile = ruk::detectProfile(env, ruk::PosixTerminal::localeCharset(env));
    ruk::PosixTerminal terminal;
    ruk::SystemClock clock;
    std::string typed = ruk::askTerminal(terminal, clock, env, profile);
    ruk::Console console(terminal, clock, profile);
    console.typedBefore(std::move(typed));
    ruk::Game game(console);
    game.winnersPath = place.path;
    return ruk::runProgram(console, game);
  } catch (const ruk::TerminalLost& lost) {
    // Everything is unwound and the terminal put back: end as the signal that ended the game.
    if (lost.signal != 0) ruk::PosixTerminal::endBySignal(lost.signal);
    return lost.exitStatus;
  } catch (const std::exception& e) {
    return internalError(e.what());
  } catch (...) {
    return internalError("unexpected internal failure");
  }
}

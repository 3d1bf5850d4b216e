// The game in a Windows console.

#include <cstdio>
#include <exception>
#include <optional>

#include "cli/options.hpp"
#include "scene_loop.hpp"
#include "windows/windows_console.hpp"

namespace {

constexpr int kInternalErrorStatus = 70;  // as in a terminal

int internalError(const char* what) {
  ruk::WindowsConsole::restoreNow();
  std::fprintf(stderr, "ruk: %s\n", what);
  return kInternalErrorStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // Every exception is caught here: one that escaped main would end the program without
  // unwinding, and no destructor would give the console back.
  try {
    ruk::WinnersPlace place;
    if (auto status = ruk::startUp(argc, argv, place, ruk::WindowsConsole::unusableReason)) return *status;
    ruk::WindowsConsole terminal;
    ruk::SystemClock clock;
    ruk::Console console(terminal, clock, terminal.profile());
    ruk::Game game(console);
    game.winnersPath = place.path;
    return ruk::runProgram(console, game);
  } catch (const ruk::TerminalLost& lost) {
    return lost.exitStatus;
  } catch (const std::exception& e) {
    return internalError(e.what());
  } catch (...) {
    return internalError("unexpected internal failure");
  }
}

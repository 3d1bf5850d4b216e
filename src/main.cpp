#include <cstdio>
#include <cstdlib>
#include <exception>

#include "console/posix_terminal.hpp"
#include "scene_loop.hpp"

int main() {
  if (auto reason = ruk::PosixTerminal::unusableReason()) {
    std::fprintf(stderr, "ruk: %s\n", reason->c_str());
    return 1;
  }
  try {
    ruk::PosixTerminal terminal;
    ruk::SystemClock clock;
    ruk::Console console(terminal, clock, ruk::colorModeFromEnv(std::getenv("TERM"), std::getenv("COLORTERM")));
    ruk::Game game(console);
    return ruk::runProgram(console, game);
  } catch (const ruk::TerminalLost& lost) {
    return lost.exitStatus;
  } catch (const std::exception& e) {
    // The terminal is already restored: the PosixTerminal went out of scope.
    std::fprintf(stderr, "ruk: %s\n", e.what());
    return 70;
  }
}

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "console/posix_terminal.hpp"
#include "console/terminal_profile.hpp"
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

int main() {
  if (auto reason = ruk::PosixTerminal::unusableReason()) {
    std::fprintf(stderr, "ruk: %s\n", reason->c_str());
    return 1;
  }
  // Every exception is caught here: one that escaped main would end the program without
  // unwinding, and no destructor would give the terminal back.
  try {
    const ruk::TerminalProfile profile = ruk::profileFromEnv(std::getenv("TERM"), std::getenv("COLORTERM"));
    ruk::PosixTerminal terminal(profile);
    ruk::SystemClock clock;
    ruk::Console console(terminal, clock, profile);
    ruk::Game game(console);
    return ruk::runProgram(console, game);
  } catch (const ruk::TerminalLost& lost) {
    return lost.exitStatus;
  } catch (const std::exception& e) {
    return internalError(e.what());
  } catch (...) {
    return internalError("unexpected internal failure");
  }
}

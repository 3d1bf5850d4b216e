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

// Answers the command line, or readies the winners file this run uses. Nothing when the game
// is to start; otherwise the exit status.
std::optional<int> startUp(int argc, char** argv, ruk::WinnersPlace& place) {
  place = ruk::winnersPlace();
  if (auto status = ruk::answerOptions(argc, argv, place, stdout, stderr)) return status;
  if (auto reason = ruk::WindowsConsole::unusableReason()) {
    std::fprintf(stderr, "ruk: %s\n", reason->c_str());
    return 1;
  }
  try {
    ruk::prepareWinnersPlace(place);
  } catch (const ruk::DataFolderError& e) {
    std::fprintf(stderr, "ruk: %s\n", e.what());
    return 1;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // Every exception is caught here: one that escaped main would end the program without
  // unwinding, and no destructor would give the console back.
  try {
    ruk::WinnersPlace place;
    if (auto status = startUp(argc, argv, place)) return *status;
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

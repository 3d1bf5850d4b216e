// The game in a Windows console.

#include "platform/options.hpp"
#include "platform/platform.hpp"
#include "platform/program.hpp"
#include "platform/windows/windows_console.hpp"

int main(int argc, char** argv) {
  return ruk::runGuarded(
      [&] {
        ruk::WinnersPlace place;
        ruk::PlayOptions options;
        if (auto status = ruk::startUp(argc, argv, place, options, ruk::WindowsConsole::unusableReason)) return *status;
        ruk::WindowsConsole terminal;
        ruk::SystemClock clock;
        return ruk::playGame(terminal, clock, terminal.profile(), place.path, options);
      },
      ruk::WindowsConsole::restoreNow);
}

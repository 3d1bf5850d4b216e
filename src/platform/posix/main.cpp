// The game in a terminal on a POSIX system.

#include <string>

#include "platform/options.hpp"
#include "platform/platform.hpp"
#include "platform/posix/posix_terminal.hpp"
#include "platform/posix/terminfo_file.hpp"
#include "platform/program.hpp"
#include "terminal/terminal_query.hpp"

// The terminal lives inside the callback, so its destructor has already given the old settings
// back when the status reaches runGuarded.
int main(int argc, char** argv) {
  return ruk::runGuarded(
      [&] {
        const ruk::Environment env = ruk::processEnvironment();
        const ruk::Charset charset = ruk::PosixTerminal::localeCharset(env);
        ruk::WinnersPlace place;
        ruk::PlayOptions options;
        if (auto status =
                ruk::startUp(argc, argv, {charset, true}, place, options, ruk::PosixTerminal::unusableReason)) {
          return *status;
        }
        ruk::TerminalProfile profile = ruk::detectProfile(env, charset);
        // Built only after startUp lets the game start: the constructor switches to raw mode, and
        // the reasons startUp prints need the ordinary mode, where a line feed still returns to
        // the first column.
        ruk::PosixTerminal terminal;
        ruk::SystemClock clock;
        std::string typed = ruk::askTerminal(terminal, clock, env, profile);
        return ruk::playGame(terminal, clock, profile, place.path, options, std::move(typed));
      },
      ruk::PosixTerminal::restoreNow, ruk::PosixTerminal::endBySignal);
}

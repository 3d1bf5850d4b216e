// The game in a web page: the same scenes and console as in a terminal, over the page's
// xterm.js, with the winners kept in the browser's storage.

#include <emscripten.h>

#include "platform/platform.hpp"
#include "platform/program.hpp"
#include "platform/web/web_terminal.hpp"
#include "platform/web/web_winners.hpp"
#include "terminal/terminal_profile.hpp"

namespace {

// The page's own xterm.js, whose cursor the page set up: DECSCUSR 0 and OSC 112 put back the
// page's options and theme, which nothing but the game changes.
ruk::TerminalProfile xtermJsProfile() {
  ruk::TerminalProfile profile = ruk::knownXtermProfile();
  profile.cursorUnderline = "\x1b[4 q";
  profile.cursorShapeReset = "\x1b[0 q";
  profile.cursorColorPrefix = "\x1b]12;";
  profile.cursorColorSuffix = "\x1b\\";
  profile.cursorColorReset = "\x1b]112\x1b\\";
  return profile;
}

}  // namespace

int main() {
  const int status = ruk::runGuarded(
      [] {
        ruk::WebTerminal terminal;
        ruk::SystemClock clock;
        const std::string path = ruk::kWinnersFileName;
        ruk::keepWinnersInBrowserStorage(path);
        return ruk::playGame(terminal, clock, xtermJsProfile(), path);
      },
      nullptr);
  // The last screen stays; the page offers a new start.
  EM_ASM({ Module.rukPage.ended($0); }, status);
  return status;
}

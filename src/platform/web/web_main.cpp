// The game in a web page: the same scenes and console as in a terminal, over the page's
// xterm.js, with the winners kept in the browser's storage.

#include <emscripten.h>

#include "platform/platform.hpp"
#include "platform/program.hpp"
#include "platform/web/web_terminal.hpp"
#include "platform/web/web_winners.hpp"
#include "terminal/terminal_profile.hpp"

namespace {

// What xterm.js can do: 24-bit colour, erases in the current background, the cursor's shape
// and colour.
ruk::TerminalProfile xtermJsProfile() {
  ruk::TerminalProfile profile;
  profile.colorMode = ruk::ColorMode::TrueColor;
  profile.backColorErase = true;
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

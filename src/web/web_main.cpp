// The game in a web page: the same scenes and console as in a terminal, over the page's
// xterm.js, with the winners kept in the browser's storage.

#include <emscripten.h>

#include <exception>

#include "console/clock.hpp"
#include "console/terminal_profile.hpp"
#include "scene_loop.hpp"
#include "web/web_terminal.hpp"
#include "web/web_winners.hpp"

namespace {

constexpr int kInternalErrorStatus = 70;  // EX_SOFTWARE, as in a terminal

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

int internalError(const char* what) {
  EM_ASM({ console.error("ruk: " + UTF8ToString($0)); }, what);
  return kInternalErrorStatus;
}

int play() {
  try {
    ruk::WebTerminal terminal;
    ruk::SystemClock clock;
    const ruk::TerminalProfile profile = xtermJsProfile();
    ruk::Console console(terminal, clock, profile);
    ruk::Game game(console);
    ruk::keepWinnersInBrowserStorage(game.winnersPath);
    return ruk::runProgram(console, game);
  } catch (const ruk::TerminalLost& lost) {
    return lost.exitStatus;
  } catch (const std::exception& e) {
    return internalError(e.what());
  } catch (...) {
    return internalError("unexpected internal failure");
  }
}

}  // namespace

int main() {
  const int status = play();
  // The last screen stays; the page offers a new start.
  EM_ASM({ Module.rukPage.ended($0); }, status);
  return status;
}

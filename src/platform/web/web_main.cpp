// The game in a web page: the same scenes and console as in a terminal, over the page's
// xterm.js, with the winners kept in the browser's storage.

#include <emscripten.h>

#include <cstdio>

#include "platform/options.hpp"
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

// The page hands the game its options as a command line (the module's `arguments`): the game's
// own options as the terminal takes them; anything else is told on the browser's console and
// left out, as the page has no terminal to print the usage in.
ruk::PlayOptions playOptions(int argc, char** argv) {
  ruk::PlayOptions options;
  for (int i = 1; i < argc; ++i) {
    if (!ruk::takePlayOption(argv[i], options)) {
      std::fprintf(stderr, "ruk: unknown argument '%s' left out\n", ruk::printableText(ruk::Charset::Utf8, argv[i]).c_str());
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const ruk::PlayOptions options = playOptions(argc, argv);
  const int status = ruk::runGuarded(
      [&] {
        ruk::WebTerminal terminal;
        ruk::SystemClock clock;
        const std::string path = ruk::kWinnersFileName;
        ruk::keepWinnersInBrowserStorage(path);
        return ruk::playGame(terminal, clock, xtermJsProfile(), path, options);
      },
      nullptr);
  // The last screen stays; the page offers a new start.
  EM_ASM({ Module.rukPage.ended($0); }, status);
  return status;
}

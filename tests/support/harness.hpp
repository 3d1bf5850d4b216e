#pragma once
// A whole program on the fake terminal and the virtual clock.

#include <string>

#include "console/console.hpp"
#include "game/game.hpp"
#include "game/scene_loop.hpp"
#include "platform/platform.hpp"
#include "support/fake_terminal.hpp"
#include "support/profiles.hpp"

namespace ruk::test {

struct Harness {
  explicit Harness(const TerminalProfile& profile = xtermProfile()) : console(term, clock, profile) {}

  VirtualClock clock;
  FakeTerminal term{clock};
  Console console;
  Game game{console, winnersStore()};

  // Runs the real scene loop from `first` until the script ends; returns the scene loop's
  // exit status, or -1 when the run ended because the script was used up.
  int run(Scene first = {SceneId::Title});
  // Runs one scene and returns the scene it hands over to (nullopt: the script ended in it).
  std::optional<Scene> runOne(Scene scene);

  // The text of a row as UTF-8, trailing blanks removed.
  std::string row(int r) const;
  // The UTF-8 text of `len` cells from (r, c).
  std::string text(int r, int c, int len) const;
  const Cell& cell(int r, int c) const { return console.screen().at(r, c); }
};

}  // namespace ruk::test

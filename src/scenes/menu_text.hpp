#pragma once
// The main menu's entries and its text under the logo.

#include <string_view>

#include "game/game.hpp"

namespace ruk {

inline constexpr int kMenuEntries = 5;

// The heading and all five entries, the one at game.menuChoice highlighted.
void drawMenuText(Game& game);
// Where Enter on entry `menuChoice` leads.
Scene menuEntryScene(int menuChoice);

}  // namespace ruk

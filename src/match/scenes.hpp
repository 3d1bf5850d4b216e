#pragma once
// A match: setup, the turn screen, the take dialogs and the turn switch.

#include <string>
#include <string_view>

#include "game.hpp"

namespace ruk {

// A copy of `name` with a–z raised to A–Z; every other byte unchanged.
std::string asciiUpper(std::string_view name);
bool isMatchOver(const MatchState& match);

Scene startMatch(Game& game);
Scene showTurn(Game& game);
Scene takeFromRow(Game& game, int row);
Scene switchTurn(Game& game);

}  // namespace ruk

#pragma once
// A match: setup, the turn screen, the take dialogs and the turn switch.

#include "game.hpp"
#include "match/board.hpp"

namespace ruk {

Scene startMatch(Game& game);
Scene showTurn(Game& game);
Scene takeFromRow(Game& game, int row);
Scene switchTurn(Game& game);

}  // namespace ruk

#pragma once
// The end of a match: victory screen, winners list and the decline reply.

#include "game.hpp"

namespace ruk {

Scene showVictory(Game& game);
Scene showWinnersList(Game& game);
Scene declineReply(Game& game);

}  // namespace ruk

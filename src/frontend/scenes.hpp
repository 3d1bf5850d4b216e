#pragma once
// The front end's scenes: title, main menu, the two information screens and the farewell.

#include "game.hpp"

namespace ruk {

Scene titleScreen(Game& game);        // program start: state set, title loop
Scene mainMenu(Game& game);
Scene ideaScreen(Game& game);
Scene comingGamesScreen(Game& game);
Scene farewellScreen(Game& game);     // ends the program

}  // namespace ruk

#pragma once
// Every scene of the game. Each runs until it hands over and returns the scene that follows.

#include "game/game.hpp"

namespace ruk {

Scene titleScreen(Game& game);  // program start: state set, title loop
Scene mainMenu(Game& game);
Scene ideaScreen(Game& game);
Scene comingGamesScreen(Game& game);
Scene farewellScreen(Game& game);  // ends the program

Scene startMatch(Game& game);
Scene showTurn(Game& game);
Scene takeFromRow(Game& game, int row);
Scene switchTurn(Game& game);

Scene showVictory(Game& game);
Scene showWinnersList(Game& game);
Scene declineReply(Game& game);

// Runs one scene and returns the one it hands over to.
Scene runScene(Scene scene, Game& game);

}  // namespace ruk

#pragma once

#include "game/game.hpp"

namespace ruk {

// Runs one scene and returns the one it hands over to (the scenes' own dispatch).
using SceneRunner = Scene (*)(Scene scene, Game& game);

// Runs scenes from `first` until one hands over to Exit. Scenes never call each other,
// so the stack stays flat however long the session.
void runScenes(Game& game, SceneRunner run, Scene first = {SceneId::Title});

// The whole program on a console: the scenes, and the report of any failure that ends it.
// Returns the exit status; a lost terminal (TerminalLost) goes on to the caller, which ends
// the process as it says once everything is unwound.
int runProgram(Game& game, SceneRunner run, Scene first = {SceneId::Title});

}  // namespace ruk

/*
 * Drives the scenes, each result choosing the next, and turns how they end into an exit status.
 * Reported failures and breaks also return 0.
 */
#include "game/scene_loop.hpp"

namespace ruk {

void runScenes(Game& game, SceneRunner run, Scene first) {
  for (Scene s = first; s.id != SceneId::Exit;) s = run(s, game);
}

int runProgram(Game& game, SceneRunner run, Scene first) {
  try {
    runScenes(game, run, first);
    game.console.finish();
    return 0;
  } catch (const Failure& failure) {
    game.console.reportFailure(failure);
    return 0;
  } catch (const BreakRequested&) {
    game.console.reportBreak();
    return 0;
  }
}

}  // namespace ruk

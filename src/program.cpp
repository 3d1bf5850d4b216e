/*
 * Runs the game's scenes from the given first one; failures and breaks end as console reports,
 * still returning 0.
 */
#include "scene_loop.hpp"

namespace ruk {

int runProgram(Console& console, Game& game, Scene first) {
  try {
    runScenes(game, first);
    console.finish();
    return 0;
  } catch (const Failure& failure) {
    console.reportFailure(failure);
    return 0;
  } catch (const BreakRequested&) {
    console.reportBreak();
    return 0;
  }
}

}  // namespace ruk

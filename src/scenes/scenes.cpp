/*
 * Runs the function that belongs to a scene's id and returns the scene it hands over to, so the
 * game advances by feeding each result back in until it is Exit.
 */
#include "scenes/scenes.hpp"

#include "game/computer_player.hpp"

namespace ruk {

Scene runScene(Scene scene, Game& game) {
  // Has to come before the switch, since the scene's function returns only when the scene is over.
  computerAtTheKeyboard(game, scene);
  switch (scene.id) {
    case SceneId::Title: return titleScreen(game);
    case SceneId::Menu: return mainMenu(game);
    case SceneId::Idea: return ideaScreen(game);
    case SceneId::ComingGames: return comingGamesScreen(game);
    case SceneId::Farewell: return farewellScreen(game);
    case SceneId::StartMatch: return startMatch(game);
    case SceneId::ShowTurn: return showTurn(game);
    case SceneId::TakeFromRow: return takeFromRow(game, scene.row);
    case SceneId::SwitchTurn: return switchTurn(game);
    case SceneId::Victory: return showVictory(game);
    case SceneId::WinnersList: return showWinnersList(game);
    case SceneId::DeclineReply: return declineReply(game);
    // Exit runs nothing and yields Exit again.
    case SceneId::Exit: break;
  }
  return {SceneId::Exit};
}

}  // namespace ruk

#include "frontend/scenes.hpp"

namespace ruk {

// Placeholder scenes until the front end lands.
Scene titleScreen(Game&) { return {SceneId::Menu}; }
Scene mainMenu(Game& game) {
  game.console.waitKey();
  return {SceneId::Farewell};
}
Scene ideaScreen(Game&) { return {SceneId::Menu}; }
Scene comingGamesScreen(Game&) { return {SceneId::Menu}; }
Scene farewellScreen(Game&) { return {SceneId::Exit}; }

}  // namespace ruk

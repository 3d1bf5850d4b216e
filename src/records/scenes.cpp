#include "records/scenes.hpp"

namespace ruk {

// Placeholder scenes until the records land.
Scene showVictory(Game&) { return {SceneId::Menu}; }
Scene showWinnersList(Game&) { return {SceneId::Menu}; }
Scene declineReply(Game&) { return {SceneId::Menu}; }

}  // namespace ruk

/*
 * Gives every logo instance the same console pause, whichever is passed.
 */
#include "frontend/logo_cycle.hpp"

namespace ruk {

void logoPass(Game& game, LogoInstance) { game.console.pause("p20"); }

}  // namespace ruk

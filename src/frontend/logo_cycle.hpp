#pragma once
// The shimmering logo shared by every animated screen.

#include "game.hpp"

namespace ruk {

enum class LogoInstance { Title, Menu, Turn, Victory, List };

// One pass of the cycle for `instance`: maybe draw, step the frame, maybe rest.
void logoPass(Game& game, LogoInstance instance);

}  // namespace ruk

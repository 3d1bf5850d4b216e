#pragma once
// The shimmering logo shared by every animated screen.

#include <array>

#include "game/game.hpp"

namespace ruk {

enum class LogoInstance { Title, Menu, Turn, Victory, List };

// The colours of a frame: slots 0–2 colour the logo rows, 3–5 the signature lines.
using LogoColors = std::array<int, 6>;
// The colours of `frame` 1–12 in `instance`'s table (the list's logo uses slots 0–2 of 1–8).
const LogoColors& logoColors(LogoInstance instance, int frame);

inline constexpr int kLogoColumn = 30;
inline constexpr int kSignatureColumn = 28;

// One pass of the cycle for `instance`: maybe draw, step the frame, maybe rest.
// The menu instance also draws the menu text on its drawing passes.
void logoPass(Game& game, LogoInstance instance);

}  // namespace ruk

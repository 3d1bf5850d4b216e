#pragma once
// The shimmering logo shared by every animated screen.

#include <array>
#include <string_view>

#include "game/game.hpp"

namespace ruk {

enum class LogoInstance { Title, Menu, Turn, Victory, List };

// RUK in block letters, code page 437 (█ 0xDB, ▄ 0xDC, ▀ 0xDF): 12, 12 and 11 cells.
inline constexpr std::array<std::string_view, 3> kLogoRows = {
    "\xDB\xDF\xDB \xDB \xDB \xDB \xDC\xDF",      // █▀█ █ █ █ ▄▀
    "\xDB\xDF\xDC \xDB \xDB \xDB\xDF\xDC ",      // █▀▄ █ █ █▀▄
    "\xDB \xDB \xDB\xDC\xDB \xDB \xDB",          // █ █ █▄█ █ █
};
inline constexpr std::array<std::string_view, 3> kSignatureRows = {
    "VETTOLA STUDIOS",
    "  PRODUCTIONS",
    "     1998",
};
inline constexpr int kLogoColumn = 30;
inline constexpr int kSignatureColumn = 28;

// One pass of the cycle for `instance`: maybe draw, step the frame, maybe rest.
// The menu instance also draws the menu text on its drawing passes.
void logoPass(Game& game, LogoInstance instance);

}  // namespace ruk

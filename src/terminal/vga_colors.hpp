#pragma once
// The VGA text palette and its colours in the terminals' palettes.

#include <cstdint>
#include <string>

namespace ruk {

// 0xRRGGBB of VGA colour `vga` (0–15).
std::uint32_t vgaRgb(int vga);
// "#RRGGBB" of VGA colour `vga` (0–15).
std::string vgaHex(int vga);
// The ANSI colour number (0–7) of VGA colour `vga` & 7: VGA numbers blue 1 and red 4, ANSI the
// other way round.
int ansiColor(int vga);
// The entry of the 256-colour palette's fixed part (16–255) nearest to VGA colour `vga`.
int nearestPaletteIndex(int vga);

}  // namespace ruk

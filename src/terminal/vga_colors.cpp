/*
 * Translates VGA colour numbers into RGB values, hex text, ANSI numbers and 256-colour palette
 * entries. Each function masks its argument into range and reads a constant table; the nearest
 * palette entries are worked out at compile time by comparing squared RGB distances.
 */
#include "terminal/vga_colors.hpp"

#include <array>
#include <cstdio>

namespace ruk {

namespace {

constexpr std::array<std::uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr std::array<int, 8> kVgaToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Needs an index from 16 to 255. Entry 124 gives n = 108, so levels 3, 0, 0 and 0xAF0000; grey 232
// is 0x080808.
constexpr std::uint32_t paletteRgb(int index) {
  if (index >= 232) {
    const std::uint32_t grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  constexpr std::array<std::uint32_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const int n = index - 16;
  return kLevels[n / 36] << 16 | kLevels[n / 6 % 6] << 8 | kLevels[n % 6];
}

constexpr int squaredDistance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// Only 16–255: the first sixteen entries follow the user's theme, and black must stay black.
constexpr std::array<int, 16> buildNearest() {
  std::array<int, 16> nearest{};
  for (int vga = 0; vga < 16; ++vga) {
    int best = 16;
    for (int i = 17; i < 256; ++i) {
      // The strict comparison keeps the lowest index on a tie. VGA 7 (170 per channel) gets grey
      // 248 (168, distance 12) over the cube's 175 (distance 75).
      if (squaredDistance(kVgaRgb[vga], paletteRgb(i)) < squaredDistance(kVgaRgb[vga], paletteRgb(best))) best = i;
    }
    nearest[vga] = best;
  }
  return nearest;
}

constexpr std::array<int, 16> kNearest = buildNearest();

}  // namespace

std::uint32_t vgaRgb(int vga) { return kVgaRgb[vga & 15]; }

std::string vgaHex(int vga) {
  // Exactly fits "#", six digits and the NUL.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(vgaRgb(vga)));
  return buf;
}

// The mask drops brightness: 12 becomes 4, then ANSI 1.
int ansiColor(int vga) { return kVgaToAnsi[vga & 7]; }

int nearestPaletteIndex(int vga) { return kNearest[vga & 15]; }

}  // namespace ruk

#pragma once
// What a screen cell shows on the terminal, with everything that cannot be seen folded away.

#include <cstdint>

#include "screen/screen.hpp"

namespace ruk {

// How blinking cells go out. The game draws blink itself, since many terminals ignore the
// attribute: all blinking cells shown, or all hidden in their background, switched by the
// console's clock. Only the screen left standing at the end uses the terminal's attribute.
enum class BlinkPhase { Shown, Hidden, ByTerminal };

inline constexpr std::uint8_t kBlank = 0x20;
inline constexpr std::uint8_t kFullBlock = 0xDB;

// A blank's foreground and blink, a colour written on itself, a full block that only paints its
// foreground: two cells with equal looks need nothing sent when one replaces the other.
struct CellLook {
  std::uint8_t ch = kBlank;  // kBlank for every blank
  std::uint8_t fg = 0;       // 0–15; 0 where it cannot be seen
  std::uint8_t bg = 0;       // 0–7; 0 under a steady full block of a bright colour; 8–15 only for
                             // a full block drawn as a blank, where the glyph set has none
  std::uint8_t blink = 0;    // only in BlinkPhase::ByTerminal
  bool operator==(const CellLook&) const = default;
};

// `solidBlock`: the full block has a glyph of its own; where not, it is a blank in its colour.
CellLook lookOf(const Cell& cell, BlinkPhase phase, bool solidBlock = true);
// True when `cell` blinks where it can be seen.
inline bool blinksVisibly(const Cell& cell) { return cell.fg >= 16 && lookOf(cell, BlinkPhase::ByTerminal).blink != 0; }

}  // namespace ruk

/*
 * Reduces a screen cell to what shows of it, folding characters that cannot be seen into a blank
 * on the background.
 */
#include "render/cell_look.hpp"

namespace ruk {

CellLook lookOf(const Cell& cell, BlinkPhase phase, bool solidBlock) {
  // An fg of 20 gives colour 4, blinking.
  const auto fg = static_cast<std::uint8_t>(cell.fg & 15);
  const auto bg = static_cast<std::uint8_t>(cell.bg & 7);
  bool blink = cell.fg >= 16;
  const CellLook blank{kBlank, 0, bg, 0};
  if (cell.ch == 0x00 || cell.ch == kBlank || cell.ch == 0xFF) return blank;
  if (blink && phase == BlinkPhase::Hidden) return blank;
  if (phase != BlinkPhase::ByTerminal) blink = false;
  if (!blink && fg == bg) return blank;
  if (cell.ch == kFullBlock && !blink) {
    // A full block hides its background, so fg 4 becomes a blank on 4; with solidBlock, 8 to 15
    // stay blocks.
    return fg < 8 || !solidBlock ? CellLook{kBlank, 0, fg, 0} : CellLook{kFullBlock, fg, 0, 0};
  }
  return {cell.ch, fg, bg, static_cast<std::uint8_t>(blink)};
}

}  // namespace ruk

#pragma once
// The screen model as the Windows console's cells: a UTF-16 glyph and a colour attribute each.
// Pure, so what reaches the console's cell buffer is tested on any system.

#include <array>
#include <cstdint>
#include <vector>

#include "render/renderer.hpp"
#include "screen/screen.hpp"

namespace ruk {

// The console numbers its sixteen colours as VGA does (1 blue, 4 red), foreground in the
// attribute's bits 0–3 and background in bits 4–7.
struct ConsoleCell {
  char16_t glyph = u' ';
  std::uint16_t attributes = 0;
  bool operator==(const ConsoleCell&) const = default;
};

using ConsoleFrame = std::array<ConsoleCell, kRows * kCols>;

ConsoleCell consoleCell(const Cell& cell, BlinkPhase phase);
// The first `rows` rows of `screen`, blinking cells as `phase` says (the console has no blink
// of its own, so at the end they stand shown). Rows below stay blank.
ConsoleFrame consoleFrame(const Screen& screen, BlinkPhase phase, int rows);

// Columns [first, last] of a row that differ between two frames.
struct RowSpan {
  int row = 0;  // 0-based
  int first = 0;
  int last = 0;
  bool operator==(const RowSpan&) const = default;
};
std::vector<RowSpan> changedSpans(const ConsoleFrame& before, const ConsoleFrame& after, int rows);

// The VGA colours as the console's colour table holds them (0x00BBGGRR).
std::array<std::uint32_t, 16> vgaColorTable();

// The row below the last of the first `rows` rows that shows anything (0 when none does):
// where the cursor goes at the end, so what follows the game comes after its screen.
int rowBelowLastShown(const ConsoleFrame& frame, int rows);

}  // namespace ruk

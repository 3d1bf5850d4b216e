/*
 * Converts a screen into glyph-and-attribute cells and works out what has to be redrawn. Frames
 * built by consoleFrame feed both changedSpans, which compares two of them, and rowBelowLastShown,
 * which scans one from the bottom. Both loops stop at kRows, so a larger `rows` never indexes past
 * a frame.
 */
#include "platform/windows/console_cells.hpp"

#include <string>

#include "base/cp437.hpp"

namespace ruk {

namespace {

constexpr int kBackgroundShift = 4;

std::size_t at(int row, int col) { return static_cast<std::size_t>(row * kCols + col); }

// A space on a coloured background counts as shown; its foreground alone does not.
bool showsAnything(const ConsoleCell& cell) { return cell.glyph != u' ' || (cell.attributes >> kBackgroundShift) != 0; }

}  // namespace

ConsoleCell consoleCell(const Cell& cell, BlinkPhase phase) {
  const CellLook look = lookOf(cell, phase == BlinkPhase::ByTerminal ? BlinkPhase::Shown : phase);
  return {static_cast<char16_t>(cp437ToUnicode(look.ch)),
          static_cast<std::uint16_t>(look.fg | look.bg << kBackgroundShift)};
}

ConsoleFrame consoleFrame(const Screen& screen, BlinkPhase phase, int rows) {
  ConsoleFrame frame{};
  for (int r = 0; r < rows && r < kRows; ++r) {
    // Screen positions count from 1, frame positions from 0.
    for (int c = 0; c < kCols; ++c) frame[at(r, c)] = consoleCell(screen.at(r + 1, c + 1), phase);
  }
  return frame;
}

// One span per changed row, unchanged cells between included: differences at columns 3 and 10 give
// {r, 3, 10}.
std::vector<RowSpan> changedSpans(const ConsoleFrame& before, const ConsoleFrame& after, int rows) {
  std::vector<RowSpan> spans;
  for (int r = 0; r < rows && r < kRows; ++r) {
    int first = -1;
    int last = -1;
    for (int c = 0; c < kCols; ++c) {
      if (before[at(r, c)] == after[at(r, c)]) continue;
      if (first < 0) first = c;
      last = c;
    }
    if (first >= 0) spans.push_back({r, first, last});
  }
  return spans;
}

std::array<std::uint32_t, 16> vgaColorTable() {
  std::array<std::uint32_t, 16> table{};
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = static_cast<std::uint32_t>(std::stoul(vgaHex(i).substr(1), nullptr, 16));
    // Swaps red and blue: 0xAA5500 becomes 0x0055AA.
    table[static_cast<std::size_t>(i)] = (rgb >> 16) | (rgb & 0x00FF00) | (rgb & 0xFF) << 16;
  }
  return table;
}

int rowBelowLastShown(const ConsoleFrame& frame, int rows) {
  for (int r = std::min(rows, kRows) - 1; r >= 0; --r) {
    for (int c = 0; c < kCols; ++c) {
      if (showsAnything(frame[at(r, c)])) return r + 1;
    }
  }
  return 0;
}

}  // namespace ruk

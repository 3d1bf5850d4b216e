#pragma once
// How one row is brought to what it must show: one sweep from left to right over its changed
// cells, planned as the cheapest of all such sweeps. Between two changed cells the cursor is
// moved or the cells between are printed again; each cell is drawn in the way that suits the
// pen best over the whole row; a run of blanks may go out as an erase.

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "render/cell_look.hpp"
#include "render/move_planner.hpp"
#include "render/pen_planner.hpp"
#include "screen/screen.hpp"

namespace ruk {

// What one row must come to show.
struct RowChange {
  int row = 1;
  std::array<CellLook, kCols> want{};
  std::bitset<kCols> changed;  // by column − 1: the cells whose look the terminal does not show yet
  // The first column from which every cell to the end of the screen wants the same blank look
  // (kCols + 1 when none): an erase to the end of the screen from there leaves the rows below done.
  int tailCol = kCols + 1;
  bool operator==(const RowChange&) const = default;
};

struct SweepAction {
  enum class Kind : std::uint8_t { Move, Pen, Reprint, Draw, Print, Erase };
  Kind kind = Kind::Move;
  Move move;
  PenChange pen;
  int col = 0;             // Move: where to; Reprint: the first cell again; Print: the first cell
  int count = 0;           // Reprint, Print: cells; Erase: cells of an ECH
  std::uint8_t ch = kBlank;  // Draw
  Erase erase = Erase::Chars;
};

struct Sweep {
  std::vector<SweepAction> actions;
  int price = 0;
  bool erasesBelow = false;  // it ends in an erase to the end of the screen
};

// The cheapest sweep from the terminal state `from`. The row must have a changed cell.
Sweep planSweep(const Encoder& from, const RowChange& change);
void sendSweep(Encoder& encoder, const Sweep& sweep, const RowChange& change);

}  // namespace ruk

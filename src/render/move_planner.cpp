/*
 * Finds the shortest cursor move by trying moves out. The steps that could work are listed apart
 * for column and row, and each pairing is sent to a probe of the encoder, whose byte count is its
 * price. A single Cup is the move to beat.
 */
#include "render/move_planner.hpp"

#include <array>
#include <climits>

namespace ruk {

namespace {

// Repeated one-byte steps beyond this never beat a CSI step (3 bytes or more).
constexpr int kMaxRepeatedSteps = 3;

// The candidates for each part of a move; None where that part stays.
struct Candidates {
  // add checks no bound: four is enough, as a move to the left lists at most Cr, Cha, Cub and Bs.
  std::array<Step, 4> steps{};
  int count = 0;
  void add(Step s) { steps[static_cast<std::size_t>(count++)] = s; }
};

Candidates columnSteps(const Place& from, int col, const ScreenPlacement& placement) {
  Candidates c;
  // With a wrap pending even the right column needs a step, since that step is what ends the wrap.
  if (!from.pendingWrap && from.col == col) {
    c.add(Step::None);
    return c;
  }
  if (placement.windowCol(col) == 1) c.add(Step::Cr);
  c.add(Step::Cha);
  if (from.pendingWrap) return c;
  const int dx = col - from.col;
  c.add(dx > 0 ? Step::Cuf : Step::Cub);
  if (dx < 0 && -dx <= kMaxRepeatedSteps) c.add(Step::Bs);
  return c;
}

Candidates rowSteps(const Place& from, int row) {
  Candidates c;
  if (from.row == row) {
    c.add(Step::None);
    return c;
  }
  const int dy = row - from.row;
  c.add(Step::Vpa);
  c.add(dy > 0 ? Step::Cud : Step::Cuu);
  // Line feeds go from rows above the target only, so none is sent from row 25.
  if (dy > 0 && dy <= kMaxRepeatedSteps) c.add(Step::Lf);
  return c;
}

}  // namespace

void sendMove(Encoder& encoder, const Move& move, int row, int col) {
  encoder.step(move.column, row, col);
  encoder.step(move.row, row, col);
}

int priceOf(const Encoder& encoder, const Move& move, int row, int col) {
  Encoder probe = encoder.probe();
  sendMove(probe, move, row, col);
  return probe.bytes();
}

Move cheapestMove(const Encoder& encoder, int row, int col) {
  const Place& from = encoder.place();
  Move best{Step::Cup, Step::None};
  // Relative steps have nothing to count from here, so the absolute move is the only choice.
  if (!from.known) return best;
  if (!from.pendingWrap && from.row == row && from.col == col) return {};
  int bestPrice = priceOf(encoder, best, row, col);
  const Candidates columns = columnSteps(from, col, encoder.placement()), rows = rowSteps(from, row);
  // From row 5, column 10 to row 7, column 8 with no wrap pending, Cha, Cub and Bs each pair with
  // Vpa, Cud and Lf: nine prices against Cup's, or twelve if column 8 is the window's first and Cr
  // joins. A tie keeps the earlier move.
  for (int h = 0; h < columns.count; ++h) {
    for (int v = 0; v < rows.count; ++v) {
      const Move m{columns.steps[static_cast<std::size_t>(h)], rows.steps[static_cast<std::size_t>(v)]};
      const int price = priceOf(encoder, m, row, col);
      if (price < bestPrice) {
        best = m;
        bestPrice = price;
      }
    }
  }
  return best;
}

Move cheapestRowMove(const Encoder& encoder, int row) {
  const Candidates rows = rowSteps(encoder.place(), row);
  Move best{Step::None, rows.steps[0]};
  int bestPrice = INT_MAX;
  for (int v = 0; v < rows.count; ++v) {
    const Move m{Step::None, rows.steps[static_cast<std::size_t>(v)]};
    const int price = priceOf(encoder, m, row, encoder.place().col);
    if (price < bestPrice) {
      best = m;
      bestPrice = price;
    }
  }
  return best;
}

}  // namespace ruk

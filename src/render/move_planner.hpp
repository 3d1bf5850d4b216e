#pragma once
// The cheapest cursor move to a cell, priced by the encoder that will send it.

#include "render/sequence_encoder.hpp"

namespace ruk {

// At most two steps: the column first (which also ends a pending wrap), then the row.
struct Move {
  Step column = Step::None;
  Step row = Step::None;
};

// The cheapest move from where `encoder` has the cursor to (row, col). A line feed is never
// sent from row 25, where it would scroll, and only an absolute column follows a pending wrap.
Move cheapestMove(const Encoder& encoder, int row, int col);
// The cheapest move to `row` that keeps the column (none where the cursor is there already).
// Only where the place is known and no wrap is pending.
Move cheapestRowMove(const Encoder& encoder, int row);
void sendMove(Encoder& encoder, const Move& move, int row, int col);
int priceOf(const Encoder& encoder, const Move& move, int row, int col);

}  // namespace ruk

#pragma once
// The ways a cell's look can be drawn, what each needs of the pen, and the cheapest pen change
// for one, priced by the encoder that will send it.

#include <array>
#include <cstdint>

#include "render/cell_look.hpp"
#include "render/sequence_encoder.hpp"

namespace ruk {

// One way to put a look on the terminal: the byte to print and what the pen must hold
// (-1: anything).
struct Way {
  int fg = -1;
  int bg = -1;
  int blink = -1;
  std::uint8_t ch = kBlank;
};

// A blank is a space in its background or a full block in that colour; anything else has one way.
struct Ways {
  std::array<Way, 2> way;
  int count = 0;
};
// Without a glyph for the full block, or in a bright background, a blank is a space only.
Ways waysOf(const CellLook& look, const TerminalProfile& profile);

bool fits(const Pen& pen, const Way& way);
// The way of `look` that `encoder`'s pen draws with the fewest bytes; null where none fits.
const Way* fittingWay(const Ways& ways, const Encoder& encoder);

struct PenChange {
  Pen to;
  PenSpelling spelling = PenSpelling::Changes;
  bool needed = false;
};
// The shortest change that makes the pen fit `way`, keeping what the way leaves free.
PenChange cheapestPenChange(const Encoder& encoder, const Way& way);
void sendPenChange(Encoder& encoder, const PenChange& change);
int priceOf(const Encoder& encoder, const PenChange& change);

}  // namespace ruk

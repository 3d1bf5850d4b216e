#pragma once

#include "console/random.hpp"

namespace ruk {

class Console;

struct DissolveCell {
  int row = 1;  // 1–23
  int col = 1;  // 1–80
};

// One pass's cell: the generator reseeded from the timer value, then a row and a column.
DissolveCell nextDissolveCell(Random& random, float timer);

// The change-of-scene effect: 15000 black blocks at random cells of rows 1–23.
void dissolve(Console& console);

}  // namespace ruk

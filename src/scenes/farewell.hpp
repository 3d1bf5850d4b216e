#pragma once
// The farewell screen's random line.

#include "console/random.hpp"
#include "scenes/texts.hpp"

namespace ruk {

inline constexpr int kFarewellLines = 10;

// The line for a drawn value 0 ≤ r < 1: 1–10, each a tenth of the range.
int farewellRollFor(float r);
// Reseeds from `clock` (the timer's value), draws once and returns the roll.
int drawFarewellRoll(Random& random, float clock);
// The farewell line of `roll` 1–10.
const Text& farewellLine(int roll);

}  // namespace ruk

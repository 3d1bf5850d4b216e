/*
 * Maps a random value to one of ten lines: 0.37 becomes roll 4, and a roll outside 1–10 gets
 * kNone, so the table is not indexed out of range.
 */
#include "scenes/farewell.hpp"

#include <cmath>

namespace ruk {

static_assert(texts::kFarewellLines.size() == kFarewellLines);

int farewellRollFor(float r) {
  return static_cast<int>(std::floor(static_cast<double>(r) * kFarewellLines)) + 1;
}

int drawFarewellRoll(Random& random, float clock) {
  random.randomize(clock);
  return farewellRollFor(random.rnd());
}

const Text& farewellLine(int roll) {
  static constexpr Text kNone = "";
  if (roll < 1 || roll > kFarewellLines) return kNone;
  return texts::kFarewellLines[roll - 1];
}

}  // namespace ruk

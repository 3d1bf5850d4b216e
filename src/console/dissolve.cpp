#include "console/dissolve.hpp"

#include <chrono>
#include <cmath>

#include "base/cp437.hpp"
#include "console/console.hpp"
#include "screen/color.hpp"

namespace ruk {

namespace {

constexpr int kDissolvePasses = 15000;
// A text console of the era needed about a second for the 15000 passes; spreading them over
// that long lets the player see the screen eaten away and lets the clock tick often enough
// (the cells chosen change only when the timer does) for most of rows 1–23 to go black.
constexpr Duration kDissolveTime = std::chrono::seconds(1);
// Frames shown while it runs: more than the timer's 18.2 ticks a second, so each tick's
// cells reach the screen.
constexpr int kDissolveFrames = 60;
constexpr int kDissolveRows = 23;
constexpr Cp437Text kBlackBlock = "█";  // drawn in black

}  // namespace

DissolveCell nextDissolveCell(Random& random, float timer) {
  random.randomize(timer);
  DissolveCell cell;
  cell.row = static_cast<int>(std::floor(double(random.rnd()) * kDissolveRows)) + 1;
  cell.col = static_cast<int>(std::floor(double(random.rnd()) * kCols)) + 1;
  return cell;
}

void dissolve(Console& console) {
  const Duration start = console.now();
  int pass = 0;
  for (int frame = 1; frame <= kDissolveFrames; ++frame) {
    const int passesBy = kDissolvePasses * frame / kDissolveFrames;
    for (; pass < passesBy; ++pass) {
      const DissolveCell cell = nextDissolveCell(console.random(), console.timerSeconds());
      console.locate(cell.row, cell.col);
      console.setColor(Color::Black);
      console.putLine(kBlackBlock);
    }
    // Keys typed meanwhile wait in the type-ahead; they must not hurry the effect along.
    const Duration frameEnd = start + kDissolveTime * frame / kDissolveFrames;
    while (console.idleUntil(frameEnd)) {
    }
  }
}

}  // namespace ruk

#include "console/dissolve.hpp"

#include <chrono>
#include <cmath>

#include "console/console.hpp"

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

}  // namespace

void dissolve(Console& console) {
  const Duration start = console.now();
  int pass = 0;
  for (int frame = 1; frame <= kDissolveFrames; ++frame) {
    const int passesBy = kDissolvePasses * frame / kDissolveFrames;
    for (; pass < passesBy; ++pass) {
      console.randomize(console.timerSeconds());
      const int row = static_cast<int>(std::floor(double(console.rnd()) * kDissolveRows)) + 1;
      const int col = static_cast<int>(std::floor(double(console.rnd()) * 80)) + 1;
      console.locate(row, col);
      console.setColor(0);
      console.putLine("\xDB");
    }
    console.idleUntil(start + kDissolveTime * frame / kDissolveFrames);
  }
}

}  // namespace ruk

#include "console/dissolve.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/harness.hpp"

namespace ruk::test {
namespace {

// The cells of the first passes with the timer held at 36000.0, from the start state, computed
// from the generator's formulas; over 15000 passes they repeat with a period of 128.
TEST(DissolveCell, WithOneTimerValueTheCellsRepeatAfter128Passes) {
  const DissolveCell expected[] = {{1, 20}, {17, 56}, {22, 5}, {1, 12}, {21, 46},
                                   {15, 57}, {21, 62}, {14, 30}, {12, 39}, {13, 58}};
  Random random;
  std::set<std::pair<int, int>> cells;
  for (int pass = 1; pass <= 15000; ++pass) {
    const DissolveCell cell = nextDissolveCell(random, 36000.0f);
    if (pass <= 10) {
      EXPECT_EQ(cell.row, expected[pass - 1].row) << pass;
      EXPECT_EQ(cell.col, expected[pass - 1].col) << pass;
    }
    cells.insert({cell.row, cell.col});
  }
  EXPECT_EQ(cells.size(), 128u);
}

struct DissolveCounts {
  int black = 0;  // cells of rows 1–23 that show the black block
  int other = 0;  // cells of rows 24–25 that changed
};

DissolveCounts dissolveOverText(Harness& h) {
  Console& c = h.console;
  c.setColor(14, 1);
  c.clearScreen();
  for (int r = 1; r <= 25; ++r) {
    c.locate(r, 1);
    c.put(std::string(r == 25 ? 79 : 80, 'o'));
  }
  dissolve(c);
  DissolveCounts counts;
  for (int r = 1; r <= 25; ++r) {
    for (int col = 1; col <= 80; ++col) {
      const Cell& cell = h.cell(r, col);
      if (r <= 23 && cell == Cell{0xDB, 0, 1}) ++counts.black;
      if (r >= 24 && cell.ch != 'o' && !(r == 25 && col == 80)) ++counts.other;
    }
  }
  return counts;
}

TEST(Dissolve, WithTheClockHeldStillAtMost128CellsTurnBlack) {
  Harness h;
  h.clock.frozen = true;
  const DissolveCounts counts = dissolveOverText(h);
  EXPECT_GT(counts.black, 0);
  EXPECT_LE(counts.black, 128);
  EXPECT_EQ(counts.other, 0);
}

TEST(Dissolve, OverItsSecondMostOfTheScreenTurnsBlack) {
  Harness h;
  const Duration start = h.clock.now();
  const DissolveCounts counts = dissolveOverText(h);
  const double seconds = std::chrono::duration<double>(h.clock.now() - start).count();
  EXPECT_NEAR(seconds, 1.0, 0.05);
  EXPECT_GT(counts.black, 23 * 80 * 3 / 4) << "most of rows 1–23";
  EXPECT_EQ(counts.other, 0) << "rows 24 and 25 are never written and nothing scrolls";
  // It is seen while it runs: every clock tick's new cells reach the terminal, not one frame at the end.
  EXPECT_GE(h.term.writes, 17);
}

TEST(Dissolve, KeysTypedMeanwhileNeitherHurryItNorGetLost) {
  Harness h;
  h.term.keys(std::vector<std::string>(400, "x"), 2ms);
  const DissolveCounts counts = dissolveOverText(h);
  EXPECT_NEAR(std::chrono::duration<double>(h.clock.now()).count(), 1.0, 0.05);
  EXPECT_GT(counts.black, 23 * 80 * 3 / 4);
  for (int k = 0; k < 400; ++k) ASSERT_EQ(h.console.readKey(), "x") << k;
}

TEST(Dissolve, LeavesColourZeroAndTheCursorBelowTheLastCell) {
  Harness h;
  h.console.setColor(3, 5);
  dissolve(h.console);
  EXPECT_EQ(h.console.screen().fg(), 0);
  EXPECT_EQ(h.console.screen().bg(), 5);
  EXPECT_EQ(h.console.screen().col(), 1);
  EXPECT_GE(h.console.screen().row(), 2);
  EXPECT_LE(h.console.screen().row(), 24);
}

}  // namespace
}  // namespace ruk::test

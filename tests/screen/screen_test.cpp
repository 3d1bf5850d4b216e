/*
 * Checks the text screen model's cursor rules: where text lands, when it wraps or scrolls, which
 * colour it takes and which arguments are refused. Each test builds its own Screen, drives it
 * through its public calls and reads cells and cursor back, so no state passes between tests. The
 * scrolling tests start from rows that carry their own number and compare them with the trailing
 * blanks cut off.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/failure.hpp"
#include "screen/screen.hpp"

namespace ruk {
namespace {

// Row 1 marks "1", row 2 "2", … so a scroll shows as shifted marks.
Screen markedScreen() {
  Screen s;
  for (int r = 1; r <= kRows; ++r) {
    s.locate(r, 1);
    // put writes without ending the line; a line end on row 24 or 25 would scroll the marks
    // already made.
    s.put(std::to_string(r));
  }
  return s;
}

std::string trimmed(const Screen& s, int row) {
  std::string t = s.rowText(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
  // empty string.
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

TEST(Screen, LineEndOnRows24And25ScrollsTheWindowAndLeavesRow25) {
  for (int from : {24, 25}) {
    Screen s = markedScreen();
    s.setColor(2, 4);
    s.locate(from, 5);
    s.putLine("x");
    EXPECT_EQ(s.row(), 24) << from;
    EXPECT_EQ(s.col(), 1) << from;
    EXPECT_EQ(trimmed(s, 1), "2") << from;
    // From row 24 the mark fills columns 1 and 2, x lands in column 5, and the scroll lifts that
    // row to 23. From row 25 the x stays below the scrolled window.
    EXPECT_EQ(trimmed(s, 23), from == 24 ? "24  x" : "24") << from;
    EXPECT_EQ(trimmed(s, 24), "") << from;
    EXPECT_EQ(s.at(24, 1), (Cell{' ', 2, 4})) << "new row in the current colour";
    EXPECT_EQ(trimmed(s, 25), from == 25 ? "25  x" : "25") << from;
  }
}

TEST(Screen, LineEndBelowRow24OnlyMovesDown) {
  Screen s = markedScreen();
  s.locate(23, 40);
  s.lineEnd();
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(trimmed(s, 1), "1");
}

TEST(Screen, PutThatDoesNotFitStartsOnTheNextRow) {
  Screen s;
  s.locate(3, 10);
  s.put(std::string(72, 'a'));  // 71 cells are left from column 10
  EXPECT_EQ(trimmed(s, 3), "");
  EXPECT_EQ(s.rowText(4).substr(0, 72), std::string(72, 'a'));
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.col(), 73);

  Screen fits;
  fits.locate(3, 10);
  fits.put(std::string(71, 'b'));
  EXPECT_EQ(fits.row(), 3);
  EXPECT_EQ(fits.col(), 81) << "behind the row";
}

TEST(Screen, LongTextFromColumnOneWrapsAtEachRowEnd) {
  Screen s;
  s.locate(5, 1);
  // 170 is 80 + 80 + 10, so two rows fill up and the cursor ends in column 11 of the third.
  s.put(std::string(170, 'z'));
  EXPECT_EQ(s.rowText(5), std::string(80, 'z'));
  EXPECT_EQ(s.rowText(6), std::string(80, 'z'));
  EXPECT_EQ(trimmed(s, 7), std::string(10, 'z'));
  EXPECT_EQ(s.row(), 7);
  EXPECT_EQ(s.col(), 11);
}

TEST(Screen, TextEndingInColumn80ThenLineEndAdvancesOneRow) {
  Screen s;
  s.locate(10, 75);
  s.putLine("12345+");  // exactly fills columns 75–80
  // The cursor waits behind column 80 without wrapping yet. If filling the row wrapped at once,
  // the line end would come on top of it and leave the cursor on row 12.
  EXPECT_EQ(s.row(), 11);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(trimmed(s, 11), "");
  // The next character after column 80 goes to the next row first.
  s.locate(12, 80);
  s.put("a");
  s.put("b");
  EXPECT_EQ(s.at(12, 80).ch, 'a');
  EXPECT_EQ(s.at(13, 1).ch, 'b');
}

TEST(Screen, ClearUsesTheCurrentColourAndHomesTheCursor) {
  Screen s;
  s.setColor(0);
  s.locate(7, 7);
  s.clear();
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 1);
  for (int r : {1, 25}) EXPECT_EQ(s.at(r, 80), (Cell{' ', 0, 0}));
  s.put("hidden");
  EXPECT_EQ(s.at(1, 1), (Cell{'h', 0, 0})) << "text before the next colour change is invisible";
}

TEST(Screen, SetColorWithoutBackgroundKeepsIt) {
  Screen s;
  s.setColor(14, 4);
  s.setColor(17);
  s.put("k");
  EXPECT_EQ(s.at(1, 1), (Cell{'k', 17, 4}));
}

TEST(Screen, LocateWithRowAloneKeepsTheColumn) {
  Screen s;
  s.locate(3, 33);
  s.locate(20);
  EXPECT_EQ(s.row(), 20);
  EXPECT_EQ(s.col(), 33);
}

TEST(Screen, OutOfRangeArgumentsFail) {
  Screen s;
  EXPECT_THROW(s.locate(0, 1), Failure);
  EXPECT_THROW(s.locate(26), Failure);
  // col() may read 81 after a row is filled, but locate does not take that value.
  EXPECT_THROW(s.locate(1, 81), Failure);
  EXPECT_THROW(s.setColor(32), Failure);
  EXPECT_THROW(s.setColor(7, 8), Failure);
}

}  // namespace
}  // namespace ruk

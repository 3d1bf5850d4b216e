/*
 * Checks how an 80-column screen of 24 or 25 rows is placed in a terminal window, what fills the
 * window around it, what is said when it does not fit, and which screen rows show anything.
 * Placements come from placeScreen and are passed to surround, whose spans are counted cell by
 * cell against the window. Rows and columns are 1-based on both screen and window, while top and
 * left are offsets that start at 0.
 */
#include "render/screen_placement.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ruk::test {
namespace {

std::string sizeName(TerminalSize s) { return std::to_string(s.cols) + "x" + std::to_string(s.rows); }

TEST(ScreenPlacement, MiddleOfALargerWindowTopLeftInOneOf24RowsNowhereInASmallerOne) {
  struct Case {
    TerminalSize window;
    bool row25Shows;
    bool fits;
    int top, left, rows;
  };
  // The offsets are half the spare space, rounded down: 120x40 leaves 40 columns and 15 rows, so
  // left is 20 and top is 7. One spare column or row, as in 81x26, moves nothing. With 24 rows the
  // placement holds only while row 25 shows nothing. Where fits is false, the last three numbers
  // are never compared.
  const Case cases[] = {
      {{80, 25}, false, true, 0, 0, 25},   {{80, 25}, true, true, 0, 0, 25},
      {{80, 24}, false, true, 0, 0, 24},   {{80, 24}, true, false, 0, 0, 0},
      {{79, 24}, false, false, 0, 0, 0},   {{80, 23}, false, false, 0, 0, 0},
      {{79, 25}, false, false, 0, 0, 0},   {{70, 20}, false, false, 0, 0, 0},
      {{120, 40}, false, true, 7, 20, 25}, {{200, 60}, true, true, 17, 60, 25},
      {{81, 26}, false, true, 0, 0, 25},   {{82, 27}, false, true, 1, 1, 25},
      {{120, 24}, false, true, 0, 20, 24}, {{120, 24}, true, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sizeName(c.window) + (c.row25Shows ? ", row 25 shows" : ""));
    const std::optional<ScreenPlacement> p = placeScreen(c.window, c.row25Shows);
    ASSERT_EQ(p.has_value(), c.fits);
    if (!p) continue;
    EXPECT_EQ(p->window, c.window);
    EXPECT_EQ(p->top, c.top);
    EXPECT_EQ(p->left, c.left);
    EXPECT_EQ(p->rows, c.rows);
  }
}

// The surround and the screen together cover every window cell exactly once.
TEST(ScreenPlacement, SurroundIsEveryWindowCellOutsideTheScreen) {
  for (const TerminalSize window : {TerminalSize{80, 25}, {80, 24}, {120, 40}, {83, 26}, {200, 60}, {120, 24}}) {
    SCOPED_TRACE(sizeName(window));
    // Dereferenced without a check, so each window listed must be at least 80x24; passing false is
    // what lets the 24-row ones be placed.
    const ScreenPlacement p = *placeScreen(window, false);
    std::vector<int> covered(static_cast<std::size_t>(window.cols * window.rows));
    for (int r = 1; r <= p.rows; ++r) {
      // In 120x40 the screen's first cell is window row 8, column 21, so its index is 7 * 120 + 20
      // = 860.
      for (int c = 1; c <= kCols; ++c) ++covered[static_cast<std::size_t>((p.windowRow(r) - 1) * window.cols + p.windowCol(c) - 1)];
    }
    for (const WindowSpan& s : surround(p)) {
      // An empty span would cover no cell, so the count below could not notice it.
      ASSERT_GT(s.length, 0);
      for (int c = s.col; c < s.col + s.length; ++c) ++covered[static_cast<std::size_t>((s.row - 1) * window.cols + c - 1)];
    }
    for (std::size_t i = 0; i < covered.size(); ++i) ASSERT_EQ(covered[i], 1) << "window cell " << i;
    EXPECT_EQ(p.surrounded(), !surround(p).empty());
  }
  const ScreenPlacement wide = *placeScreen({120, 40}, false);
  EXPECT_EQ(surround(wide).front(), (WindowSpan{1, 1, 120}));
  // Seven full-width rows lie above the screen, so index 7 is the first span beside it. The
  // right-hand one starts at 101, after 20 margin and 80 screen columns.
  EXPECT_EQ(surround(wide)[7], (WindowSpan{8, 1, 20}));
  EXPECT_EQ(surround(wide)[8], (WindowSpan{8, 101, 20}));
}

TEST(ScreenPlacement, TheRequestIsOneLineThatFitsTheWindow) {
  struct Case {
    TerminalSize window;
    int rowsNeeded;
    const char* text;
  };
  // The longest wording that fits is expected: the full sentence takes 77 columns, so at 70 its
  // ending is dropped. Below 12 columns even the shortest is cut off.
  const Case cases[] = {
      {{79, 24}, 24, "RUK needs a window of at least 80×24; this one is 79×24. Enlarge it to go on."},
      {{80, 23}, 24, "RUK needs a window of at least 80×24; this one is 80×23. Enlarge it to go on."},
      {{80, 24}, 25, "RUK needs a window of at least 80×25; this one is 80×24. Enlarge it to go on."},
      {{70, 20}, 24, "RUK needs a window of at least 80×24; this one is 70×20."},
      {{45, 10}, 24, "RUK needs at least 80×24; this is 45×10."},
      {{30, 5}, 24, "RUK needs 80×24, not 30×5."},
      {{12, 3}, 24, "80×24 needed"},
      {{3, 1}, 24, "80×"},
      {{1, 1}, 24, "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sizeName(c.window));
    const std::string text = enlargeRequest(c.window, c.rowsNeeded);
    EXPECT_EQ(text, c.text);
  }
  // Every width: never longer than the window, never a line break or a leading blank.
  for (int cols = 1; cols < 80; ++cols) {
    const std::string text = enlargeRequest({cols, 24}, 24);
    int width = 0;
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes: × is two bytes but one
    // column.
    for (unsigned char b : text) width += (b & 0xC0) != 0x80;
    EXPECT_LE(width, cols) << cols;
    EXPECT_GT(width, 0) << cols;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_NE(text.front(), ' ');
  }
}

TEST(ScreenPlacement, WhatShowsAndWhereTheCursorGoesBelowIt) {
  Screen s;
  ShowingRows tracked;  // follows every edit, looking again only at rows that changed
  const auto expectLast = [&](int row, const char* what) {
    EXPECT_EQ(lastShowingRow(s), row) << what;
    EXPECT_EQ(tracked.last(s), row) << what << " (kept up to date)";
  };
  expectLast(0, "blank and black");
  s.at(25, 3) = Cell{'x', 0, 0};  // black on black
  s.at(24, 3) = Cell{0xDB, 0, 0};
  s.at(23, 9) = Cell{0xFF, 7, 0};  // a blank glyph
  expectLast(0, "nothing that can be seen");
  s.at(5, 1) = Cell{'a', 7, 0};
  expectLast(5, "a letter");
  s.at(9, 80) = Cell{' ', 7, 1};  // a background that is not black
  expectLast(9, "a background");
  s.at(12, 40) = Cell{'x', 16, 0};  // black blinking: it shows in one phase
  expectLast(12, "black blinking");
  s.at(25, 1) = Cell{0xDB, 4, 0};
  expectLast(25, "row 25");
  EXPECT_TRUE(rowShows(s, 25));
  EXPECT_FALSE(rowShows(s, 24));
  // The last showing row now has to move back up, past the blanked row 12 to the background on row
  // 9.
  s.at(25, 1) = Cell{};
  s.at(12, 40) = Cell{};
  expectLast(9, "the last rows blanked again");
  s.locate(24, 1);
  s.lineEnd();  // the window scrolls: row 9 moves up to 8
  expectLast(8, "scrolled");
  s.clear();
  expectLast(0, "cleared");

  EXPECT_EQ(parkBelow(0, {80, 25}).row, 1);
  EXPECT_EQ(parkBelow(5, {80, 25}).row, 6);
  EXPECT_FALSE(parkBelow(24, {80, 25}).scroll);
  EXPECT_EQ(parkBelow(25, {80, 25}).row, 25);
  EXPECT_TRUE(parkBelow(25, {80, 25}).scroll) << "no row below the window's last: one line feed makes it";
  EXPECT_EQ(parkBelow(30, {120, 40}).row, 31);
}

}  // namespace
}  // namespace ruk::test

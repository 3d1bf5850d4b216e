#pragma once
// Where the 80×25 screen stands in the terminal's window: in its middle when the window is
// larger, black around it; row 25 cut off in a window of 24 rows; nowhere when it is smaller.
// Pure code: the window size in, window positions out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/screen.hpp"
#include "terminal/terminal.hpp"

namespace ruk {

struct ScreenPlacement {
  TerminalSize window{kCols, kRows};
  int top = 0;       // window rows above screen row 1
  int left = 0;      // window columns left of screen column 1
  int rows = kRows;  // screen rows that show: kRows, or kWindowRows when row 25 is cut off

  int windowRow(int row) const { return top + row; }
  int windowCol(int col) const { return left + col; }
  // Window cells right of the screen's rows, or below its last shown row: an erase to the end
  // of a row or of the window reaches them.
  bool roomRight() const { return window.cols > left + kCols; }
  bool roomBelow() const { return window.rows > top + rows; }
  bool surrounded() const { return top > 0 || left > 0 || roomRight() || roomBelow(); }
  bool operator==(const ScreenPlacement&) const = default;
};

// A run of window cells on one window row, 1-based.
struct WindowSpan {
  int row = 1;
  int col = 1;
  int length = 0;
  bool operator==(const WindowSpan&) const = default;
};

// True when some cell of `row` shows anything: a glyph that is not blank or a background that
// is not black.
bool rowShows(const Screen& screen, int row);
// The last row that shows anything, 0 when the whole screen is blank and black.
int lastShowingRow(const Screen& screen);

// lastShowingRow kept up to date cheaply: a row is looked at again only when it has changed,
// and only rows from the bottom up to the last that shows.
class ShowingRows {
 public:
  int last(const Screen& screen);
  // Whether `row` shows anything, looked at again only when it has changed.
  bool shows(const Screen& screen, int row);

 private:
  std::uint64_t version_ = ~std::uint64_t{0};  // the screen version `last_` is of
  std::array<std::uint64_t, kRows> seen_{};     // the row version each flag is of
  std::array<bool, kRows> shows_{};
  int last_ = 0;
};

// Where the screen stands in `window`; nullopt when it does not fit. Row 25 may be cut off
// only while it shows nothing.
std::optional<ScreenPlacement> placeScreen(TerminalSize window, bool row25Shows);
// The window cells outside the screen on window row `row`: what a full redraw paints black.
struct RowSurround {
  std::array<WindowSpan, 2> spans{};
  int count = 0;
};
RowSurround surroundOf(const ScreenPlacement& placement, int row);
// All of them, row by row.
std::vector<WindowSpan> surround(const ScreenPlacement& placement);

// The one-line request to enlarge a window too small for the screen, shortened to fit its
// width so that it never wraps. UTF-8.
std::string enlargeRequest(TerminalSize window, int rowsNeeded);

// Where the cursor goes when the program leaves the screen standing (its end, a suspend): the
// window row below the last row that shows anything, column 1. A screen that shows something
// on the window's last row has no row below it: `scroll` then says one line feed must make it.
struct ParkedCursor {
  int row = 1;
  bool scroll = false;
  bool operator==(const ParkedCursor&) const = default;
};
ParkedCursor parkBelow(int lastShowingWindowRow, TerminalSize window);

}  // namespace ruk

/*
 * Works out where the screen's cells fall in the window, which window cells lie around them, and
 * which rows have anything to see. placeScreen makes the placement, from which surroundOf and
 * surround derive the spans outside the screen; enlargeRequest words a message for a window that
 * is too small. ShowingRows keeps the answers of rowShows by version number, so one object must
 * keep to one screen.
 */
#include "render/screen_placement.hpp"

#include "base/hot_path.hpp"

#include <algorithm>
#include <string_view>

namespace ruk {

namespace {

bool isBlankGlyph(std::uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

bool cellShows(const Cell& cell) {
  if (cell.bg != 0) return true;
  if (isBlankGlyph(cell.ch)) return false;
  // A steady glyph in black on black cannot be seen; a blinking one shows in one phase.
  return cell.fg >= 16 || (cell.fg & 15) != 0;
}

// Characters as the terminal counts them: "×" is one.
int displayWidth(std::string_view utf8) {
  int width = 0;
  // UTF-8 continuation bytes (10xxxxxx) add nothing, so the two bytes of "×" count once.
  for (unsigned char b : utf8) width += (b & 0xC0) != 0x80;
  return width;
}

std::string size(int cols, int rows) { return std::to_string(cols) + "\xc3\x97" + std::to_string(rows); }

}  // namespace

bool rowShows(const Screen& screen, int row) {
  for (int c = 1; c <= kCols; ++c) {
    if (cellShows(screen.at(row, c))) return true;
  }
  return false;
}

int lastShowingRow(const Screen& screen) {
  for (int r = kRows; r >= 1; --r) {
    if (rowShows(screen, r)) return r;
  }
  return 0;
}

RUK_HOT int ShowingRows::last(const Screen& screen) {
  if (screen.version() == version_) return last_;
  version_ = screen.version();
  last_ = 0;
  // Stops at the lowest row that shows; rows above it keep their old flags until they are asked
  // for.
  for (int r = kRows; r >= 1 && last_ == 0; --r) {
    if (shows(screen, r)) last_ = r;
  }
  return last_;
}

RUK_HOT bool ShowingRows::shows(const Screen& screen, int row) {
  const auto i = static_cast<std::size_t>(row - 1);
  // A row still at version 0 matches the initial `seen_` and is answered false without a look.
  if (screen.rowVersion(row) != seen_[i]) {
    seen_[i] = screen.rowVersion(row);
    shows_[i] = rowShows(screen, row);
  }
  return shows_[i];
}

RUK_HOT std::optional<ScreenPlacement> placeScreen(TerminalSize window, bool row25Shows) {
  if (window.cols < kCols) return std::nullopt;
  ScreenPlacement p;
  p.window = window;
  // Halves round down, so an odd spare column goes to the right: 101 columns leave 10 on the left
  // and 11 on the right.
  p.left = (window.cols - kCols) / 2;
  if (window.rows >= kRows) {
    p.top = (window.rows - kRows) / 2;
    return p;
  }
  // No scene writes row 25: a window of 24 rows shows rows 1–24 from the top, as long as that
  // holds.
  if (window.rows == kWindowRows && !row25Shows) {
    p.rows = kWindowRows;
    return p;
  }
  return std::nullopt;
}

RowSurround surroundOf(const ScreenPlacement& p, int row) {
  RowSurround around;
  const auto add = [&](WindowSpan span) { around.spans[static_cast<std::size_t>(around.count++)] = span; };
  const int right = p.left + kCols;
  if (row <= p.top || row > p.top + p.rows) {
    add({row, 1, p.window.cols});
    return around;
  }
  // Beside the screen there are at most two spans, which is what the array holds. In 81 columns
  // `left` is 0 and only column 81 is added.
  if (p.left > 0) add({row, 1, p.left});
  if (p.window.cols > right) add({row, right + 1, p.window.cols - right});
  return around;
}

std::vector<WindowSpan> surround(const ScreenPlacement& p) {
  std::vector<WindowSpan> spans;
  for (int row = 1; row <= p.window.rows; ++row) {
    const RowSurround around = surroundOf(p, row);
    spans.insert(spans.end(), around.spans.begin(), around.spans.begin() + around.count);
  }
  return spans;
}

std::string enlargeRequest(TerminalSize window, int rowsNeeded) {
  const std::string need = size(kCols, rowsNeeded);
  const std::string have = size(window.cols, window.rows);
  // Longest first; the first that fits is shown.
  const std::string candidates[] = {
      "RUK needs a window of at least " + need + "; this one is " + have + ". Enlarge it to go on.",
      "RUK needs a window of at least " + need + "; this one is " + have + ".",
      "RUK needs at least " + need + "; this is " + have + ".",
      "RUK needs " + need + ", not " + have + ".",
      need + " needed",
  };
  for (const std::string& text : candidates) {
    if (displayWidth(text) <= window.cols) return text;
  }
  // Narrower still: as much of the minimum size as fits, cut between characters.
  std::string cut;
  int width = 0;
  for (char ch : need) {
    const bool starts = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    // The break comes before a character's first byte is added, so none is split: "80×25" in 3
    // columns gives "80×".
    if (starts && ++width > window.cols) break;
    cut += ch;
  }
  return cut;
}

RUK_HOT ParkedCursor parkBelow(int lastShowingWindowRow, TerminalSize window) {
  // A blank screen passes 0 and parks on row 1.
  if (lastShowingWindowRow < window.rows) return {lastShowingWindowRow + 1, false};
  return {window.rows, true};
}

}  // namespace ruk

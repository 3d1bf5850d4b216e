#include "screen/screen.hpp"

#include "base/failure.hpp"
#include "base/hot_path.hpp"

namespace ruk {

namespace {
// Out-of-range arguments end the program as the console's own error would.
[[noreturn]] void illegalCall(std::uint32_t location) { throw Failure("Illegal function call", location); }
}  // namespace

Screen::Screen() { clear(); }

void Screen::clear() {
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  for (auto& line : cells_) line.fill(blank);
  for (int r = 1; r <= kRows; ++r) touch(r);
  row_ = 1;
  col_ = 1;
  ++clears_;
}

RUK_HOT void Screen::setColor(int fg, std::optional<int> bg) {
  if (fg < 0 || fg > 31 || (bg && (*bg < 0 || *bg > 7))) illegalCall(0x0001'0010);
  fg_ = fg;
  if (bg) bg_ = *bg;
}

RUK_HOT void Screen::locate(int row, std::optional<int> col) {
  if (row < 1 || row > kRows || (col && (*col < 1 || *col > kCols))) illegalCall(0x0001'0020);
  row_ = row;
  if (col) col_ = *col;
}

RUK_HOT void Screen::put(std::string_view text) {
  // A text that does not fit the rest of its row starts on the next one.
  if (static_cast<int>(text.size()) > kCols + 1 - col_ && col_ != 1) lineEnd();
  if (static_cast<int>(text.size()) > kCols + 1 - col_) {
    for (char c : text) putByte(static_cast<std::uint8_t>(c));
    return;
  }
  // Within one row, as nearly every text is: one pass over its cells, the row touched once.
  auto& row = cells_[row_ - 1];
  const auto fg = static_cast<std::uint8_t>(fg_), bg = static_cast<std::uint8_t>(bg_);
  bool changed = false;
  for (std::size_t i = 0, c = static_cast<std::size_t>(col_ - 1); i < text.size(); ++i, ++c) {
    const Cell cell{static_cast<std::uint8_t>(text[i]), fg, bg};
    changed = changed || row[c] != cell;
    row[c] = cell;
  }
  if (changed) touch(row_);
  col_ += static_cast<int>(text.size());
}

RUK_HOT void Screen::putLine(std::string_view text) {
  put(text);
  lineEnd();
}

void Screen::lineEnd() {
  col_ = 1;
  if (row_ >= kWindowRows) {
    row_ = kWindowRows;
    scrollWindow();
  } else {
    ++row_;
  }
}

std::string Screen::rowText(int row) const {
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text += static_cast<char>(cell.ch);
  return text;
}

void Screen::putByte(std::uint8_t ch) {
  if (col_ > kCols) lineEnd();
  const Cell cell{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  // The logo redraws its rows every pass, mostly as they were: only a real change counts.
  if (cells_[row_ - 1][col_ - 1] != cell) {
    cells_[row_ - 1][col_ - 1] = cell;
    touch(row_);
  }
  ++col_;
}

void Screen::scrollWindow() {
  for (int r = 0; r + 1 < kWindowRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kWindowRows - 1].fill(Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
  for (int r = 1; r <= kWindowRows; ++r) touch(r);
}

}  // namespace ruk

#pragma once
// The console's screen model: 25×80 cells, the current colour and the cursor.
// Pure code: no I/O, so every drawing rule can be tested here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruk {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;
inline constexpr int kWindowRows = 24;  // rows 1–24 scroll; row 25 stands outside

struct Cell {
  std::uint8_t ch = ' ';  // code page 437 byte
  std::uint8_t fg = 7;    // 0–31; 16–31 blink
  std::uint8_t bg = 0;    // 0–7
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen();

  void clear();
  void setColor(int fg, std::optional<int> bg = std::nullopt);
  void locate(int row, std::optional<int> col = std::nullopt);
  void put(std::string_view text);
  void putLine(std::string_view text);
  void lineEnd();

  // Row and column are 1-based; column 81 means "behind the row".
  int row() const { return row_; }
  int col() const { return col_; }
  int fg() const { return fg_; }
  int bg() const { return bg_; }

  const Cell& at(int row, int col) const { return cells_[row - 1][col - 1]; }
  const std::array<Cell, kCols>& cells(int row) const { return cells_[row - 1]; }
  // Counted as a change of the row, whether or not the cell is then written.
  Cell& at(int row, int col) {
    touch(row);
    return cells_[row - 1][col - 1];
  }
  // The bytes of one row, trailing blanks kept, for tests and diagnostics.
  std::string rowText(int row) const;
  // How many clears there have been: the renderer sends each as an erase of the terminal.
  std::uint32_t clears() const { return clears_; }
  // Grows with every change of a row's cells, so the renderer looks only at rows that changed.
  std::uint64_t rowVersion(int row) const { return rowVersions_[row - 1]; }
  std::uint64_t version() const { return version_; }

 private:
  void putByte(std::uint8_t ch);
  void scrollWindow();
  void touch(int row) { rowVersions_[row - 1] = ++version_; }

  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int fg_ = 7;
  int bg_ = 0;
  int row_ = 1;
  int col_ = 1;
  std::uint32_t clears_ = 0;
  std::array<std::uint64_t, kRows> rowVersions_{};
  std::uint64_t version_ = 0;
};

}  // namespace ruk

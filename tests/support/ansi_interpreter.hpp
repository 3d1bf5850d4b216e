#pragma once
// A terminal that understands exactly the sequences the renderer may send, and nothing else:
// it throws on anything unknown, on a control byte other than the moves, on a write behind
// column 80 and on a line feed that would scroll, so a renderer test fails loudly instead of
// matching a terminal that would have done something else. Erases fill with the pen's
// background only where the profile says the terminal does so; elsewhere with its own; around
// the screen only where the profile says that colour is kept.
// Characters are read in the profile's character set, and through the VT100 line-drawing set
// while the profile's alternate set is in.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "render/renderer.hpp"
#include "render/screen_placement.hpp"
#include "screen/screen.hpp"

namespace ruk::test {

struct AnsiError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a terminal cell shows, with what cannot be seen folded away.
// Colours are VGA numbers; -1 is the terminal's own default colour, -2 never drawn.
struct Look {
  char32_t glyph = U'\uFFFD';
  int fg = -2;
  int bg = -2;
  bool blink = false;
  bool operator==(const Look&) const = default;
};
std::string describe(const Look& look);

// The look of `glyph` written in these colours.
Look seenLook(char32_t glyph, int fg, int bg, bool blink);
// The look a model cell must have on the terminal, its blink drawn as `phase` says, in the
// glyph set `glyphs` (the glyph a character set lacks is the nearest one the set gives).
Look expectedLook(const Cell& cell, BlinkPhase phase, const GlyphSet& glyphs = {});
// What the VT100 line-drawing character `c` shows.
char32_t lineDrawingGlyph(char c);

// A window of 80×25 cells unless told otherwise; every cell starts never drawn.
class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(const TerminalProfile& profile, TerminalSize window = {})
      : profile_(profile),
        window_(window),
        cells_(static_cast<std::size_t>(window.rows * window.cols)),
        erased_(cells_.size()) {}
  explicit AnsiInterpreter(ColorMode mode) : AnsiInterpreter(TerminalProfile{}) { profile_.colorMode = mode; }

  // Throws AnsiError on anything the renderer must not send.
  void feed(std::string_view bytes);

  // A cell of the window.
  const Look& at(int row, int col) const { return cells_[index(row, col)]; }
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  std::optional<bool> cursorVisible() const { return visible_; }
  // The terminal is in its line-drawing set: text sent now would not read as text.
  bool inAlternateSet() const { return shifted_ ? g1LineDrawing_ : g0LineDrawing_; }
  // The cursor's look: the terminal's own until the profile's sequences changed it.
  bool cursorUnderlined() const { return underlined_; }
  const std::string& cursorColor() const { return cursorColor_; }  // "#RRGGBB", "" for its own
  // The first cell that does not show what `screen` holds where `placement` puts it, or is
  // not blank and black around it, described; "" when all match.
  std::string firstDifference(const Screen& screen, BlinkPhase phase, const ScreenPlacement& placement = {}) const;

 private:
  // The profile's cursor sequences at the start of `rest`; their length, 0 when none.
  std::size_t cursorSequence(std::string_view rest);
  void moveByte(unsigned char b);
  void erase(int fromRow, int fromCol, int toRow, int toCol);
  void control(std::string_view params, char final, bool privateMode);
  void designate(unsigned char set, unsigned char final);
  void eightBit(unsigned char b);
  void sgr(std::string_view params);
  int color(const int* p, int count, int& used, bool background) const;
  void write(char32_t cp);
  void moveTo(int row, int col);
  [[noreturn]] void fail(const std::string& what) const;
  std::size_t index(int row, int col) const { return static_cast<std::size_t>((row - 1) * window_.cols + col - 1); }

  TerminalProfile profile_;
  TerminalSize window_;
  std::vector<Look> cells_;
  // Cells an erase made: around the screen their colour counts only where the profile says
  // every view of the window keeps it.
  std::vector<char> erased_;
  int row_ = 1;
  int col_ = 1;
  bool positioned_ = false;   // the cursor went to a known place since the start
  bool pendingWrap_ = false;  // written into column 80: only an absolute move may follow
  int fg_ = -1;
  int bg_ = -1;
  bool blink_ = false;
  bool g0LineDrawing_ = false;
  bool g1LineDrawing_ = false;
  bool g1Known_ = false;
  bool shifted_ = false;  // SO: G1 is in use
  std::optional<bool> visible_;
  bool underlined_ = false;
  std::string cursorColor_;
  std::size_t offset_ = 0;  // bytes fed so far, for the messages
};

}  // namespace ruk::test

#pragma once
// Turns the screen model into terminal bytes: only the cells whose look changed, with the
// shortest cursor moves and colour changes only where needed.

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.hpp"
#include "console/terminal_profile.hpp"

namespace ruk {

// From TERM and COLORTERM (either may be null).
ColorMode colorModeFromEnv(const char* term, const char* colorterm);

// The SGR parameters that select VGA colour `vga` (foreground 0–15, background 0–7) in `mode`,
// such as "34" or "38;5;130".
std::string colorParams(ColorMode mode, int vga, bool background);
// The entry of the 256-colour palette's fixed part (16–255) nearest to VGA colour `vga`.
int nearestPaletteIndex(int vga);

// What a cell shows once everything that cannot be seen is folded away: a blank's foreground
// and blink, a colour written on itself, a full block that only paints its foreground.
// Two cells with equal looks need nothing sent when one replaces the other.
struct CellLook {
  std::uint8_t ch = 0x20;  // 0x20 for every blank
  std::uint8_t fg = 0;     // 0–15; 0 where it cannot be seen
  std::uint8_t bg = 0;     // 0–7; 0 under a steady full block of a bright colour
  std::uint8_t blink = 0;
  bool operator==(const CellLook&) const = default;
};
CellLook lookOf(const Cell& cell);

struct CursorState {
  int row = 1;  // 1–25
  int col = 1;  // 1–80 (the model's column 81 shows at 80)
  bool visible = false;
};

class Renderer {
 public:
  explicit Renderer(ColorMode mode);

  // The bytes that bring the terminal from what it shows to `screen` and `cursor`.
  // Empty when nothing changed.
  std::string present(const Screen& screen, const CursorState& cursor);
  // Forget what the terminal shows (resize, resume, start): the next present redraws all.
  void invalidate();
  // Attributes reset and cursor shown, for leaving the program.
  static std::string restoreSequence();

 private:
  friend class RenderPass;

  // The SGR state the terminal holds; -1 where it is the terminal's own default.
  struct Pen {
    int fg = -1;
    int bg = -1;
    bool blink = false;
  };
  // Where the terminal's cursor is. After a write into column 80 it stands at 80 with a
  // pending wrap that terminals resolve differently, so only an absolute move may follow.
  struct Place {
    int row = 1;
    int col = 1;
    bool known = false;
    bool pendingWrap = false;
  };
  enum class Visibility { Unknown, Shown, Hidden };

  ColorMode mode_;
  std::array<CellLook, kRows * kCols> shown_{};
  bool valid_ = false;
  Pen pen_{};
  Place place_{};
  Visibility cursorShown_ = Visibility::Unknown;
};

}  // namespace ruk

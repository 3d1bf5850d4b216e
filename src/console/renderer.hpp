#pragma once
// Turns the screen model into terminal bytes: only the cells whose look changed, with the
// shortest cursor moves, erases and colour changes only where needed.

#include <array>
#include <cstdint>
#include <string>

#include "console/cursor_style.hpp"
#include "console/screen.hpp"
#include "console/terminal_profile.hpp"

namespace ruk {

// The SGR parameters that select VGA colour `vga` (foreground 0–15, background 0–7) in `mode`,
// such as "34" or "38;5;130".
std::string colorParams(ColorMode mode, int vga, bool background);
// The entry of the 256-colour palette's fixed part (16–255) nearest to VGA colour `vga`.
int nearestPaletteIndex(int vga);

// How blinking cells go out. The game draws blink itself, since many terminals ignore the
// attribute: all blinking cells shown, or all hidden in their background, switched by the
// console's clock. Only the screen left standing at the end uses the terminal's attribute.
enum class BlinkPhase { Shown, Hidden, ByTerminal };

// What a cell shows once everything that cannot be seen is folded away: a blank's foreground
// and blink, a colour written on itself, a full block that only paints its foreground.
// Two cells with equal looks need nothing sent when one replaces the other.
struct CellLook {
  std::uint8_t ch = 0x20;  // 0x20 for every blank
  std::uint8_t fg = 0;     // 0–15; 0 where it cannot be seen
  std::uint8_t bg = 0;     // 0–7; 0 under a steady full block of a bright colour; 8–15 only for
                           // a full block drawn as a blank, where the glyph set has none
  std::uint8_t blink = 0;  // only in BlinkPhase::ByTerminal
  bool operator==(const CellLook&) const = default;
};
CellLook lookOf(const Cell& cell, BlinkPhase phase, bool solidBlock = true);
// True when some cell's blinking can be seen: the console then keeps the blink clock running.
bool showsBlink(const Screen& screen);
// "#RRGGBB" of VGA colour `vga` (0–15).
std::string vgaHex(int vga);

struct CursorState {
  int row = 1;  // 1–25
  int col = 1;  // 1–80 (the model's column 81 shows at 80)
  bool visible = false;
  // A VGA-like underline cursor in this VGA colour (0–15) where the terminal can draw one;
  // -1 for the terminal's own cursor.
  int underlineColor = -1;
  bool operator==(const CursorState&) const = default;
};

class Renderer {
 public:
  explicit Renderer(const TerminalProfile& profile);

  // The bytes that bring the terminal from what it shows to `screen` and `cursor`, blinking
  // cells drawn as `phase` says. Empty when nothing changed.
  std::string present(const Screen& screen, const CursorState& cursor, BlinkPhase phase);
  // Forget what the terminal shows (resize, resume, start): the next present redraws all.
  void invalidate();
  // What the cursor looks like, and what a way out must put back of it.
  const CursorStyler& cursorStyle() const { return cursorStyle_; }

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
  TerminalProfile profile_;
  std::array<CellLook, kRows * kCols> shown_{};
  bool valid_ = false;
  std::uint32_t clearsSeen_ = 0;
  Pen pen_{};
  Place place_{};
  Visibility cursorShown_ = Visibility::Unknown;
  CursorStyler cursorStyle_;
};

}  // namespace ruk

#pragma once
// Turns the screen model into terminal bytes: only the cells whose look changed, with the
// shortest cursor moves and colour changes only where needed.

#include <string>

#include "console/screen.hpp"

namespace ruk {

enum class ColorMode { Ansi16, Palette256, TrueColor };

// From TERM and COLORTERM (either may be null).
ColorMode colorModeFromEnv(const char* term, const char* colorterm);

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
  ColorMode mode_;
  Screen shown_;
  bool valid_ = false;
  CursorState shownCursor_{};
  bool cursorKnown_ = false;
  int sgrFg_ = -1;
  int sgrBg_ = -1;
  bool sgrBlink_ = false;
};

}  // namespace ruk

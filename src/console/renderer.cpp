// Placeholder: redraws everything on every present. Being replaced by the real renderer.
#include "console/renderer.hpp"

#include "console/cp437.hpp"

namespace ruk {

ColorMode colorModeFromEnv(const char*, const char*) { return ColorMode::Ansi16; }

Renderer::Renderer(ColorMode mode) : mode_(mode) {}

std::string Renderer::present(const Screen& screen, const CursorState& cursor) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string out = "\x1b[?25l\x1b[H";
  for (int r = 1; r <= kRows; ++r) {
    out += "\x1b[" + std::to_string(r) + ";1H";
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = screen.at(r, c);
      int fg = cell.fg & 15;
      out += "\x1b[0;" + std::to_string(fg < 8 ? 30 + kAnsi[fg] : 90 + kAnsi[fg - 8]) + ";" +
             std::to_string(40 + kAnsi[cell.bg]) + (cell.fg >= 16 ? ";5m" : "m");
      appendUtf8(out, cp437ToUnicode(cell.ch));
    }
  }
  out += "\x1b[" + std::to_string(cursor.row) + ";" + std::to_string(cursor.col) + "H";
  if (cursor.visible) out += "\x1b[?25h";
  return out;
}

void Renderer::invalidate() { valid_ = false; }

std::string Renderer::restoreSequence() { return "\x1b[0m\x1b[?25h"; }

}  // namespace ruk

/*
 * Builds the renderer's escape sequences from cursor moves, pen changes, glyphs and erasures.
 * Output is counted in bytes_ and appended only where out_ is set, so a counting copy runs the
 * same code as a sending one. What moves the cursor, changes the pen or switches the character set
 * also updates state_, and later relative moves and pen differences are measured against it. Calls
 * must therefore come in the order in which the terminal gets the bytes.
 */
#include "render/sequence_encoder.hpp"

#include <array>
#include <charconv>

#include "base/hot_path.hpp"
#include "screen/screen.hpp"
#include "terminal/charset.hpp"
#include "terminal/vga_colors.hpp"

namespace ruk {

namespace {

// Window coordinates reach five digits (65535 columns); colour numbers three.
int digits(int n) {
  // 65535 takes four divisions and gives 5; 0 gives 1. A minus sign is not counted, so n must not
  // be negative.
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

}  // namespace

int Encoder::glyphLength(std::uint8_t ch) const { return profile_->glyphs[ch].size; }

RUK_HOT void Encoder::put(std::string_view s) {
  bytes_ += static_cast<int>(s.size());
  if (out_) out_->append(s);
}

RUK_HOT void Encoder::put(char c) {
  ++bytes_;
  if (out_) out_->push_back(c);
}

void Encoder::number(int n) {
  // Counting skips the conversion, so digits() has to agree with to_chars on the length.
  if (!out_) {
    bytes_ += digits(n);
    return;
  }
  char buf[12];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  put(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

// A distance of 5 with final 'C' costs four bytes, ESC [ 5 C; a distance of 1 costs three.
void Encoder::csi(int n, char final) {
  put("\x1b[");
  if (n != 1) number(n);
  put(final);
}

void Encoder::step(Step step, int row, int col) {
  switch (step) {
    case Step::None: return;
    case Step::Cup: {
      const int windowRow = placement_.windowRow(row), windowCol = placement_.windowCol(col);
      put("\x1b[");
      // (1, 1) becomes ESC [ H, (7, 1) becomes ESC [ 7 H and (1, 5) becomes ESC [ 1 ; 5 H.
      if (windowRow != 1 || windowCol != 1) number(windowRow);
      if (windowCol != 1) {
        put(';');
        number(windowCol);
      }
      put('H');
      state_.place = {row, col, true, false};
      return;
    }
    case Step::Cha: csi(placement_.windowCol(col), 'G'); break;
    // Relative steps need a known place and a target that lies in their direction: from column 10
    // to 14, Cuf sends ESC [ 4 C.
    case Step::Cuf: csi(col - state_.place.col, 'C'); break;
    case Step::Cub: csi(state_.place.col - col, 'D'); break;
    case Step::Bs:
      for (int n = state_.place.col - col; n > 0; --n) put('\b');
      break;
    // The byte goes to the window's first column whatever col says, while the state takes col, so
    // col must be the screen column that stands there.
    case Step::Cr: put('\r'); break;
    // The vertical steps return early because they leave the column, and a pending wrap, as they
    // were.
    case Step::Vpa: csi(placement_.windowRow(row), 'd'); state_.place.row = row; return;
    case Step::Cud: csi(row - state_.place.row, 'B'); state_.place.row = row; return;
    case Step::Cuu: csi(state_.place.row - row, 'A'); state_.place.row = row; return;
    case Step::Lf:
      for (int n = row - state_.place.row; n > 0; --n) put('\n');
      state_.place.row = row;
      return;
  }
  // The horizontal steps: an absolute or relative column, which also ends a pending wrap.
  state_.place.col = col;
  state_.place.pendingWrap = false;
}

// Writes only the parameters, without ESC [ or the final m, so that setPen can join both colours
// and the blink in one sequence.
void Encoder::color(int vga, bool background) {
  switch (profile_->colorMode) {
    case ColorMode::Ansi16:
      // Bright backgrounds only come from a full block drawn as a blank.
      number((background ? (vga < 8 ? 40 : 100) : (vga < 8 ? 30 : 90)) + ansiColor(vga));
      return;
    case ColorMode::Palette256:
      put(background ? "48;5;" : "38;5;");
      number(nearestPaletteIndex(vga));
      return;
    case ColorMode::TrueColor: {
      // Packed as 0xRRGGBB: 0x00AA55 is sent as 0;170;85. Red is not masked, so nothing may stand
      // above bit 23.
      const std::uint32_t rgb = vgaRgb(vga);
      put(background ? "48;2;" : "38;2;");
      number(static_cast<int>(rgb >> 16));
      put(';');
      number(static_cast<int>((rgb >> 8) & 0xFF));
      put(';');
      number(static_cast<int>(rgb & 0xFF));
      return;
    }
  }
}

void Encoder::setPen(const Pen& to, PenSpelling spelling) {
  bool first = true;
  const auto field = [&] {
    if (!first) put(';');
    first = false;
  };
  put("\x1b[");
  if (spelling == PenSpelling::Reset) {
    put('0');
    first = false;
  }
  // A reset already gives default colours and no blink, so only what the new pen sets is added.
  // Changes needs at least one difference: with none it would send ESC [ m, which is itself a
  // reset.
  const bool reset = spelling == PenSpelling::Reset;
  if (reset ? to.fg >= 0 : to.fg != state_.pen.fg) {
    field();
    color(to.fg, false);
  }
  if (reset ? to.bg >= 0 : to.bg != state_.pen.bg) {
    field();
    color(to.bg, true);
  }
  if (reset ? to.blink : to.blink != state_.pen.blink) {
    field();
    put(to.blink ? "5" : "25");
  }
  put('m');
  state_.pen = to;
}

void Encoder::glyph(std::uint8_t ch) {
  const GlyphSet& glyphs = profile_->glyphs;
  const Glyph& glyph = glyphs[ch];
  if (glyph.set != Glyph::Set::Either && (glyph.set == Glyph::Set::Alternate) != state_.alternate) {
    state_.alternate = !state_.alternate;
    put(state_.alternate ? glyphs.enter : glyphs.exit);
  }
  put(glyph.text());
  if (state_.place.col == kCols) {
    state_.place.pendingWrap = true;
  } else {
    ++state_.place.col;
  }
}

void Encoder::resetCharacterSet() {
  put(profile_->glyphs.reset);
  state_.alternate = false;
}

RUK_HOT void Encoder::leaveAlternate() {
  if (state_.alternate) put(profile_->glyphs.exit);
  state_.alternate = false;
}

// The span is in window coordinates already and does not go through the placement. A length of 0
// just moves the cursor.
void Encoder::spacesInWindow(const WindowSpan& span) {
  put("\x1b[");
  number(span.row);
  put(';');
  number(span.col);
  put('H');
  bytes_ += span.length;
  if (out_) out_->append(static_cast<std::size_t>(span.length), ' ');
  state_.place = {};
}

void Encoder::eraseScreenRow(int row) {
  spacesInWindow({placement_.windowRow(row), placement_.windowCol(1), 0});
  // ECH stops after the screen's own columns; an erase to the line's end would also reach window
  // cells to the right of the screen.
  csi(kCols, 'X');
}

void Encoder::erase(Erase what, int n) {
  switch (what) {
    case Erase::Chars: csi(n, 'X'); return;
    case Erase::ToRowEnd: put("\x1b[K"); return;
    case Erase::ToScreenEnd: put("\x1b[J"); return;
    case Erase::Screen:
      put("\x1b[2J");
      state_.place = {};
      return;
  }
}

}  // namespace ruk

/*
 * Decodes the renderer's bytes as a strict terminal would and compares the resulting window with
 * the Screen model. feed splits the bytes into cursor sequences, control bytes, escape sequences
 * and characters, whose handlers move the cursor, change the pen or fill cells_; what they do not
 * accept throws through fail. firstDifference then sets each cell against expectedLook. Both sides
 * pass through seenLook, so different ways to draw the same visible thing compare equal. Position,
 * pen and character set carry over between feed calls, and an absolute move must come before the
 * first glyph.
 */
#include "support/ansi_interpreter.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "base/cp437.hpp"

namespace ruk::test {

namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kNoBreakSpace = U'\u00A0';
constexpr char32_t kFullBlock = U'\u2588';

// Written out here rather than taken from the renderer, so a wrong table there shows.
constexpr int kAnsiToVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The index is the VGA colour and the value the palette entry sent for it: 124 reads back as
// colour 4. The entries must stay distinct, because color() returns the first match.
constexpr int kPaletteOfVga[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
constexpr int kRgbOfVga[16][3] = {{0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                  {170, 0, 0},    {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                  {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                  {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

// Splits "38;5;124" into 38, 5 and 124. No parameters at all is valid and gives an empty list; an
// empty part, as in "1;;2", clears ok and leaves the list incomplete, so callers must look at ok
// first.
std::vector<int> parseParams(std::string_view params, bool& ok) {
  std::vector<int> out;
  ok = true;
  if (params.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = params.find(';', start);
    const std::string_view part = params.substr(start, end == std::string_view::npos ? end : end - start);
    // Five digits at most keep the value below 100000, so the sum below cannot overflow an int.
    if (part.empty() || part.size() > 5) {
      ok = false;
      return out;
    }
    int v = 0;
    for (char c : part) v = v * 10 + (c - '0');
    out.push_back(v);
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

}  // namespace

std::string describe(const Look& look) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "U+%04X fg %d bg %d%s", static_cast<unsigned>(look.glyph), look.fg, look.bg,
                look.blink ? " blinking" : "");
  return buf;
}

char32_t lineDrawingGlyph(char c) {
  switch (c) {
    case '`': return U'\u25C6';
    case 'a': return U'\u2592';
    case 'f': return U'\u00B0';
    case 'g': return U'\u00B1';
    case 'h': return U'\u2591';
    case 'j': return U'\u2518';
    case 'k': return U'\u2510';
    case 'l': return U'\u250C';
    case 'm': return U'\u2514';
    case 'n': return U'\u253C';
    case 'o': return U'\u23BA';
    case 'p': return U'\u23BB';
    case 'q': return U'\u2500';
    case 'r': return U'\u23BC';
    case 's': return U'\u23BD';
    case 't': return U'\u251C';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252C';
    case 'x': return U'\u2502';
    case 'y': return U'\u2264';
    case 'z': return U'\u2265';
    case '{': return U'\u03C0';
    case '|': return U'\u2260';
    case '}': return U'\u00A3';
    case '~': return U'\u00B7';
    case '0': return U'\u25AE';
    case '+': return U'\u2192';
    case ',': return U'\u2190';
    case '-': return U'\u2191';
    case '.': return U'\u2193';
    // Characters without a line-drawing shape show as themselves. The step through unsigned char
    // keeps a byte from 0x80 up from turning into a huge code point where char is signed.
    default: return static_cast<char32_t>(static_cast<unsigned char>(c));
  }
}

// Folds looks the eye cannot tell apart into one form, so that operator== on Look means "looks the
// same".
Look seenLook(char32_t glyph, int fg, int bg, bool blink) {
  const Look blank{kSpace, 0, bg, false};
  if (glyph == kSpace || glyph == kNoBreakSpace) return blank;
  // Text in its own background colour is invisible. The test for fg >= 0 is needed because the
  // default text and background colours are both written -1 without being the same colour. A
  // blinking glyph is left as it is.
  if (fg >= 0 && !blink && fg == bg) return blank;
  // A full block hides its background. In colour 4 on 1 it becomes a blank on 4; in colour 12 on 1
  // it stays a block, with the background set to 0 so that the hidden colour cannot cause a
  // difference.
  if (fg >= 0 && !blink && glyph == kFullBlock) return fg < 8 ? Look{kSpace, 0, fg, false} : Look{kFullBlock, fg, 0, false};
  return {glyph, fg, bg, blink};
}

Look expectedLook(const Cell& cell, BlinkPhase phase, const GlyphSet& glyphs) {
  // Foregrounds from 16 up are blinking ones and the low four bits hold the colour: 17 is a
  // blinking 1.
  const bool blink = cell.fg >= 16;
  // In the hidden phase the cell shows only its background, whatever its glyph.
  if (blink && phase == BlinkPhase::Hidden) return seenLook(kSpace, 0, cell.bg, false);
  const bool shownBlink = blink && phase == BlinkPhase::ByTerminal;
  // Without a glyph of its own a steady full block is a blank of its colour, bright ones too.
  if (!glyphs.solidBlock && cell.ch == 0xDB && !shownBlink) return seenLook(kSpace, 0, cell.fg & 15, false);
  char32_t glyph = cp437ToUnicode(cell.ch);
  const Glyph& sent = glyphs[cell.ch];
  if (glyphs.charset != Charset::Utf8) {
    const auto b = static_cast<unsigned char>(sent.text().front());
    glyph = sent.set == Glyph::Set::Alternate ? lineDrawingGlyph(static_cast<char>(b)) : b;
  }
  return seenLook(glyph, cell.fg & 15, cell.bg, shownBlink);
}

std::size_t AnsiInterpreter::cursorSequence(std::string_view rest) {
  // An empty profile string means the terminal has no such sequence. Without the first test it
  // would match everywhere and end the search with length 0.
  auto starts = [&](const std::string& s) { return !s.empty() && rest.substr(0, s.size()) == s; };
  if (starts(profile_.cursorUnderline)) {
    underlined_ = true;
    return profile_.cursorUnderline.size();
  }
  if (starts(profile_.cursorShapeReset)) {
    underlined_ = false;
    return profile_.cursorShapeReset.size();
  }
  if (starts(profile_.cursorColorReset)) {
    cursorColor_.clear();
    return profile_.cursorColorReset.size();
  }
  if (starts(profile_.cursorColorPrefix)) {
    constexpr std::size_t kHexLength = 7;  // #RRGGBB
    const std::size_t at = profile_.cursorColorPrefix.size();
    // substr gives a shorter piece when the output ends early, so the length has to be tested
    // before color[0] is read.
    const std::string_view color = rest.substr(at, kHexLength);
    if (color.size() != kHexLength || color[0] != '#' ||
        color.find_first_not_of("0123456789ABCDEF", 1) != std::string_view::npos) {
      fail("cursor colour other than #RRGGBB");
    }
    if (rest.substr(at + kHexLength, profile_.cursorColorSuffix.size()) != profile_.cursorColorSuffix) {
      fail("cursor colour without its end");
    }
    cursorColor_ = std::string(color);
    return at + kHexLength + profile_.cursorColorSuffix.size();
  }
  // Zero tells feed that nothing was consumed and the bytes go to the general decoder.
  return 0;
}

// The number counts over all feed calls. Inside a cursor sequence it still stands at the byte
// before the sequence, as feed adds the length only after a match.
void AnsiInterpreter::fail(const std::string& what) const {
  throw AnsiError("terminal byte " + std::to_string(offset_) + ": " + what);
}

void AnsiInterpreter::feed(std::string_view bytes) {
  std::size_t i = 0;
  // The position i is local to one call, so a sequence or a UTF-8 character split over two feed
  // calls fails here.
  auto next = [&]() -> unsigned char {
    if (i >= bytes.size()) fail("output ends inside a sequence");
    ++offset_;
    return static_cast<unsigned char>(bytes[i++]);
  };
  while (i < bytes.size()) {
    // Tried first, because the decoder below knows only ESC [, ESC ( and ESC ) and stops at other
    // forms.
    if (const std::size_t n = cursorSequence(bytes.substr(i))) {
      i += n;
      offset_ += n;
      continue;
    }
    const unsigned char b = next();
    if (b == '\b' || b == '\n' || b == '\r') {
      moveByte(b);
      continue;
    }
    if (b == 0x0E || b == 0x0F) {
      if (profile_.glyphs.enter != "\x0e") fail("shift in or out where the profile has no such alternate set");
      // Shifting to G1 before it holds a set would show characters that depend on the terminal's
      // earlier state.
      if (b == 0x0E && !g1Known_) fail("shift out before G1 is designated");
      shifted_ = b == 0x0E;
      continue;
    }
    if (b == 0x1B) {
      const unsigned char introducer = next();
      if (introducer == '(' || introducer == ')') {
        designate(introducer, next());
        continue;
      }
      if (introducer != '[') fail("ESC not followed by [");
      bool privateMode = false;
      unsigned char c = next();
      if (c == '?') {
        privateMode = true;
        c = next();
      }
      // next() has already stepped past c, so i - 1 is the index of c itself, behind the ? if
      // there was one.
      const std::size_t paramStart = i - 1;
      while ((c >= '0' && c <= '9') || c == ';') c = next();
      if (c < 0x40 || c > 0x7E) fail("bad final byte in CSI");
      // Here i - 1 is the index of the final byte. For ESC [12;5H with ESC at index 0, paramStart
      // is 2 and i is 7, so the length is 4 and the parameters are "12;5".
      control(bytes.substr(paramStart, i - 1 - paramStart), static_cast<char>(c), privateMode);
      continue;
    }
    if (b < 0x20 || b == 0x7F) fail("control byte " + std::to_string(b));
    if (profile_.glyphs.charset != Charset::Utf8) {
      eightBit(b);
      continue;
    }
    if (b < 0x80) {
      write(b);
      continue;
    }
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || b >= 0xF8) fail("bad UTF-8 lead byte");
    // The mask keeps the lead byte's payload: five bits for one continuation byte, four for two,
    // three for three. E2 96 88 starts as 2, grows to 0x96 and ends as 0x2588, the full block.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
      const unsigned char t = next();
      if ((t & 0xC0) != 0x80) fail("bad UTF-8 continuation");
      cp = cp << 6 | (t & 0x3F);
    }
    if (cp < 0xA0) fail("C1 control or overlong UTF-8");
    write(cp);
  }
}

// ESC ( 0 switches G0, which takes effect at once while no shift is on. ESC ) 0 only loads G1,
// which shows after a shift out (0x0E).
void AnsiInterpreter::designate(unsigned char set, unsigned char final) {
  if (profile_.glyphs.enter.empty()) fail("character set designated where the profile has no alternate set");
  if (set == '(' && (final == '0' || final == 'B')) {
    g0LineDrawing_ = final == '0';
  } else if (set == ')' && final == '0') {
    g1LineDrawing_ = true;
    g1Known_ = true;
  } else {
    fail("designation other than ESC ( 0, ESC ( B or ESC ) 0");
  }
}

void AnsiInterpreter::eightBit(unsigned char b) {
  const Charset charset = profile_.glyphs.charset;
  if (b < 0x80) return write(inAlternateSet() && b != ' ' ? lineDrawingGlyph(static_cast<char>(b)) : b);
  if (b < 0xA0) fail("C1 control byte " + std::to_string(b));
  // At these eight positions Latin-9 differs from Latin-1, so the byte is not its own Unicode code
  // point and could not be passed on as one below.
  constexpr unsigned char kLatin9Own[] = {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE};
  const bool latin9Own = std::find(std::begin(kLatin9Own), std::end(kLatin9Own), b) != std::end(kLatin9Own);
  if (charset == Charset::Ascii || (charset == Charset::Latin9 && latin9Own)) {
    fail("byte " + std::to_string(b) + " is no code page 437 glyph in this set");
  }
  write(b);
}

void AnsiInterpreter::write(char32_t cp) {
  if (profile_.glyphs.charset == Charset::Utf8 && cp != kSpace && !unicodeToCp437(cp)) fail("glyph outside code page 437");
  if (!positioned_) fail("glyph before any absolute cursor position");
  if (pendingWrap_) fail("glyph behind column 80 without a move");
  cells_[index(row_, col_)] = seenLook(cp, fg_, bg_, blink_);
  // A glyph brings its own colours, so the cell no longer counts as erased.
  erased_[index(row_, col_)] = 0;
  // The cursor stays in the last column with the wrap pending, as on a VT100, instead of counting
  // one further. index() therefore never gets a column outside the window.
  if (col_ == window_.cols) {
    pendingWrap_ = true;
  } else {
    ++col_;
  }
}

void AnsiInterpreter::moveByte(unsigned char b) {
  if (!positioned_) fail("move by a control byte from an unknown place");
  // Carriage return is taken before the pending-wrap test: it leads to column 1 of the same row
  // whether or not a wrap is pending.
  if (b == '\r') {
    col_ = 1;
    pendingWrap_ = false;
    return;
  }
  if (pendingWrap_) fail("backspace or line feed from behind column 80");
  // A line feed keeps the column; it does not return to column 1.
  if (b == '\n') {
    if (row_ == window_.rows) fail("line feed on the window's last row scrolls it");
    ++row_;
  } else {
    if (col_ == 1) fail("backspace in column 1");
    --col_;
  }
}

// Blanks a stretch in reading order, both ends included, and leaves the cursor where it is. From
// row 3 column 10 to row 5 column 80 it takes the rest of row 3, all of row 4 and row 5 up to
// column 80.
void AnsiInterpreter::erase(int fromRow, int fromCol, int toRow, int toCol) {
  // Without back-colour erase the terminal's own background shows, whatever the pen holds.
  const Look blank = profile_.backColorErase ? seenLook(kSpace, fg_, bg_, blink_) : seenLook(kSpace, -1, -1, false);
  for (int r = fromRow; r <= toRow; ++r) {
    for (int c = r == fromRow ? fromCol : 1; c <= (r == toRow ? toCol : window_.cols); ++c) {
      cells_[index(r, c)] = blank;
      erased_[index(r, c)] = 1;
    }
  }
}

// The one place where the position becomes known and a pending wrap ends. A target outside the
// window throws, where a real terminal would clamp it and hide the mistake.
void AnsiInterpreter::moveTo(int row, int col) {
  if (row < 1 || row > window_.rows || col < 1 || col > window_.cols) fail("move off the window");
  row_ = row;
  col_ = col;
  pendingWrap_ = false;
  positioned_ = true;
}

void AnsiInterpreter::control(std::string_view params, char final, bool privateMode) {
  bool ok = false;
  const std::vector<int> p = parseParams(params, ok);
  if (!ok) fail("empty or overlong parameter");
  if (privateMode) {
    if (p.size() != 1 || p[0] != 25 || (final != 'h' && final != 'l')) fail("unknown private mode");
    visible_ = final == 'h';
    return;
  }
  if (final == 'm') return sgr(params);
  // A missing count means 1. An explicit 0 is refused, although terminals commonly read it as 1
  // too.
  auto one = [&]() {
    if (p.size() > 1) fail("too many parameters");
    if (!p.empty() && p[0] == 0) fail("parameter 0 for a move");
    return p.empty() ? 1 : p[0];
  };
  // A relative move needs a known start, and behind the last column terminals may disagree on
  // where the cursor stands.
  auto relative = [&]() {
    if (!positioned_) fail("relative move from an unknown place");
    if (pendingWrap_) fail("relative move from behind column 80");
  };
  switch (final) {
    case 'H':
      if (p.size() > 2 || (!p.empty() && p[0] == 0) || (p.size() == 2 && p[1] == 0)) fail("bad CUP");
      // Missing parts default to 1: ESC [5H goes to row 5, column 1.
      return moveTo(p.empty() ? 1 : p[0], p.size() < 2 ? 1 : p[1]);
    case 'G': {
      // This sets the column outright, so only the row must be known, and it is allowed while a
      // wrap is pending.
      const int col = one();
      if (!positioned_) fail("CHA from an unknown row");
      return moveTo(row_, col);
    }
    case 'd': {
      const int row = one();
      // The row is absolute but the column is kept, so the tests for relative moves apply.
      relative();
      return moveTo(row, col_);
    }
    case 'C': {
      const int n = one();
      relative();
      return moveTo(row_, col_ + n);
    }
    case 'D': {
      const int n = one();
      relative();
      return moveTo(row_, col_ - n);
    }
    case 'A': {
      const int n = one();
      relative();
      return moveTo(row_ - n, col_);
    }
    case 'B': {
      const int n = one();
      relative();
      return moveTo(row_ + n, col_);
    }
    case 'J':
      if (p.size() == 1 && p[0] == 2) {
        erase(1, 1, window_.rows, window_.cols);
        // Some terminals home the cursor here, others do not: only an absolute move may follow.
        positioned_ = false;
        return;
      }
      if (!p.empty()) fail("erase of the screen other than all or below");
      if (!positioned_ || pendingWrap_) fail("erase below from an unknown place or behind column 80");
      return erase(row_, col_, window_.rows, window_.cols);
    case 'r':
      if (!p.empty()) fail("scrolling region other than the whole screen");
      positioned_ = false;  // the cursor goes home, or stays, by terminal
      return;
    case 'K':
      if (!p.empty()) fail("erase in line other than to its end");
      if (!positioned_ || pendingWrap_) fail("erase in line from an unknown place or behind column 80");
      return erase(row_, col_, row_, window_.cols);
    case 'X': {
      const int n = one();
      if (!positioned_ || pendingWrap_) fail("erase of characters from an unknown place or behind column 80");
      // The count includes the cursor's own cell: in a window 80 wide, 5 from column 76 ends at 80
      // and passes, while 6 is refused.
      if (col_ + n - 1 > window_.cols) fail("erase of characters past the window's last column");
      return erase(row_, col_, row_, col_ + n - 1);
    }
    default:
      fail(std::string("unknown CSI final ") + final);
  }
}

// Reads the colour behind a 38 or 48, with p at the first value after it and count the values
// left. It returns the VGA number and sets used to the values taken, so the caller can skip them.
// In palette mode 5;124 gives 4 with used 2.
int AnsiInterpreter::color(const int* p, int count, int& used, bool background) const {
  // Bright backgrounds only where a full block is drawn as a blank.
  const int limit = background && profile_.glyphs.solidBlock ? 8 : 16;
  if (profile_.colorMode == ColorMode::Palette256) {
    if (count < 2 || p[0] != 5) fail("colour form other than 5;n");
    used = 2;
    for (int v = 0; v < limit; ++v) {
      if (kPaletteOfVga[v] == p[1]) return v;
    }
    fail("palette entry " + std::to_string(p[1]) + " is no VGA colour");
  }
  if (profile_.colorMode == ColorMode::TrueColor) {
    if (count < 4 || p[0] != 2) fail("colour form other than 2;r;g;b");
    used = 4;
    for (int v = 0; v < limit; ++v) {
      if (kRgbOfVga[v][0] == p[1] && kRgbOfVga[v][1] == p[2] && kRgbOfVga[v][2] == p[3]) return v;
    }
    fail("RGB colour is no VGA colour");
  }
  fail("extended colour in 16-colour mode");
}

void AnsiInterpreter::sgr(std::string_view params) {
  bool ok = false;
  const std::vector<int> p = parseParams(params, ok);
  // Terminals read an empty list as a reset; here the reset must be written as 0. ok needs no
  // test, because control has already parsed the same string and refused a bad one.
  if (p.empty()) fail("SGR without parameters");
  const int n = static_cast<int>(p.size());
  for (int k = 0; k < n; ++k) {
    const int v = p[k];
    const bool ansi = profile_.colorMode == ColorMode::Ansi16;
    if (v == 0) {
      // A reset leads to the terminal's own colours, -1, and not to VGA 0. A blank written right
      // after it therefore does not pass for a black one.
      fg_ = bg_ = -1;
      blink_ = false;
    } else if (v == 5) {
      blink_ = true;
    } else if (v == 25) {
      blink_ = false;
    } else if (ansi && v >= 30 && v <= 37) {
      // ANSI and VGA order red and blue differently: 31 is ANSI red and becomes VGA 4. The bright
      // code 91 becomes 12 in the same way.
      fg_ = kAnsiToVga[v - 30];
    } else if (ansi && v >= 90 && v <= 97) {
      fg_ = 8 + kAnsiToVga[v - 90];
    } else if (ansi && v >= 40 && v <= 47) {
      bg_ = kAnsiToVga[v - 40];
    } else if (ansi && !profile_.glyphs.solidBlock && v >= 100 && v <= 107) {
      bg_ = 8 + kAnsiToVga[v - 100];
    } else if (!ansi && (v == 38 || v == 48)) {
      int used = 0;
      const int c = color(p.data() + k + 1, n - k - 1, used, v == 48);
      (v == 38 ? fg_ : bg_) = c;
      // Skips the colour's values; the loop's own step passes the 38 or 48. In palette mode
      // 38;5;203;48;5;19 sets the foreground to 12, moves k from 0 to 2 and then to 3, and reads
      // the background as 1.
      k += used;
    } else {
      fail("unknown SGR parameter " + std::to_string(v));
    }
  }
}

std::string AnsiInterpreter::firstDifference(const Screen& screen, BlinkPhase phase,
                                             const ScreenPlacement& placement) const {
  const Look black = seenLook(kSpace, 0, 0, false);
  for (int r = 1; r <= window_.rows; ++r) {
    for (int c = 1; c <= window_.cols; ++c) {
      // Window positions become screen positions by taking off the offsets: with top 2, window row
      // 3 shows screen row 1.
      const int row = r - placement.top, col = c - placement.left;
      const bool onScreen = row >= 1 && row <= placement.rows && col >= 1 && col <= kCols;
      const Look want = onScreen ? expectedLook(screen.at(row, col), phase, profile_.glyphs) : black;
      // Tested before the looks are compared, as an erased cell can look black here and still not
      // stay so on the real terminal.
      if (!onScreen && erased_[index(r, c)] && !profile_.erasesAroundScreen) {
        return "window row " + std::to_string(r) + " col " + std::to_string(c) +
               ": erased around the screen, where this terminal's erased colour is not kept";
      }
      // A cell that was never drawn has colours of -2 and differs from every wanted look, so gaps
      // are reported too, inside the screen and around it.
      if (at(r, c) != want) {
        return "window row " + std::to_string(r) + " col " + std::to_string(c) + ": shows " + describe(at(r, c)) +
               (onScreen ? ", the model wants " : ", around the screen it must be ") + describe(want);
      }
    }
  }
  return "";
}

}  // namespace ruk::test

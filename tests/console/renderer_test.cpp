/*
 * Checks what the renderer sends to a terminal in two ways: some tests compare the exact bytes,
 * others play them into an interpreter and compare its picture with the screen model. Each present
 * sends only the difference from the one before, so the renderer and the interpreter both carry
 * state, and bytes must reach the interpreter in order and without gaps. Rig keeps the two in step
 * for single screens, and RandomEdits feeds it with seeded changes to find cases no table lists.
 * The budget tests run the logo and the dissolve through Harness instead, count the bytes they
 * add, and then replay the whole output into a fresh interpreter.
 */
#include "console/renderer.hpp"

#include <gtest/gtest.h>

#include <random>

#include "console/cp437.hpp"
#include "console/dissolve.hpp"
#include "frontend/logo_cycle.hpp"
#include "support/ansi_interpreter.hpp"
#include "support/harness.hpp"

namespace ruk::test {
namespace {

// A renderer and the interpreter of what it sends, side by side.
struct Rig {
  // Both sides get the same mode, because the interpreter has to read colours in the form the
  // renderer writes them.
  explicit Rig(ColorMode mode) : renderer(mode), term(mode) {}

  // Feeds the bytes to the interpreter before returning them, so a test can compare the exact text
  // and still check the picture later. Calling renderer.present directly leaves the interpreter
  // behind unless nothing was sent.
  std::string present(CursorState cursor = {}) {
    const std::string bytes = renderer.present(screen, cursor);
    term.feed(bytes);
    return bytes;
  }
  // The cursor as the console hands it over.
  CursorState modelCursor(bool visible) const { return {screen.row(), std::min(screen.col(), kCols), visible}; }
  // The position counts only while the cursor is visible: the renderer does not move a hidden one,
  // so the terminal's may rightly stand elsewhere.
  void expectTerminalMatches(const CursorState& cursor) {
    EXPECT_EQ(term.firstDifference(screen), "");
    EXPECT_EQ(term.cursorVisible(), cursor.visible);
    if (cursor.visible) {
      EXPECT_EQ(term.cursorRow(), cursor.row);
      EXPECT_EQ(term.cursorCol(), cursor.col);
    }
  }

  // Tests edit this model directly; nothing reaches the interpreter until the next present.
  Screen screen;
  Renderer renderer;
  AnsiInterpreter term;
};

// ---- What the terminal shows is what the model holds, over random edits ----

class RandomEdits {
 public:
  // The seed fixes the run, so a failing seed can be repeated with the same build. Another
  // standard library may draw other numbers from it, since the distribution's algorithm is not
  // standardised.
  explicit RandomEdits(unsigned seed) : rng_(seed) {
    // A few colours per run, as real screens have, so runs of equal colour and reprints occur.
    for (auto& c : palette_) c = {pick(32), pick(8)};
  }

  // Makes 1 to 30 edits before the caller presents, so later edits may overwrite earlier ones and
  // the renderer sees only the outcome.
  void batch(Screen& s) {
    const int edits = 1 + pick(30);
    for (int k = 0; k < edits; ++k) edit(s);
  }
  // Gives 0 to n - 1, both ends included. n must be at least 1: with 0 the distribution's upper
  // bound would lie below its lower one.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  // One draw in five is a fresh pair, the others come from the palette. Foregrounds run from 0 to
  // 31, where adding 16 means blinking, and backgrounds from 0 to 7.
  std::pair<int, int> color() {
    if (pick(5) == 0) return {pick(32), pick(8)};
    return palette_[pick(static_cast<int>(palette_.size()))];
  }
  // Two draws in three come from the pool, which favours the awkward bytes: several blanks,
  // blocks, and control codes such as 0x0A and 0x1B that would act on a terminal if sent raw. The
  // full block stands twice to double its chance. The elements are single bytes, so sizeof is also
  // their number.
  std::uint8_t glyph() {
    static constexpr std::uint8_t kPool[] = {0x00, 0x20, 0xFF, 0xDB, 0xDB, 0xDC, 0xDF, 0x01, 0x07, 0x0A,
                                             0x0D, 0x1B, 0x7F, 0x84, 0x94, 0x8E, 0xC4, 0xFE, 'R', 'u'};
    if (pick(3) == 0) return static_cast<std::uint8_t>(pick(256));
    return kPool[pick(sizeof kPool)];
  }
  // One text in four may be up to 120 characters long, more than a row holds; the others have at
  // most 12. About two thirds of the characters are the same fill, which gives the renderer long
  // equal stretches with breaks in them.
  std::string text() {
    std::string t(static_cast<std::size_t>(1 + pick(pick(4) == 0 ? 120 : 12)), ' ');
    const std::uint8_t fill = glyph();
    for (char& ch : t) ch = static_cast<char>(pick(3) == 0 ? glyph() : fill);
    return t;
  }
  // The cases set the weights: four in ten edits change one cell, three write text, two draw a
  // broken run, and one in ten falls to the default, which clears the screen a quarter of the
  // time.
  void edit(Screen& s) {
    const auto [fg, bg] = color();
    switch (pick(10)) {
      case 0: case 1: case 2: case 3:
        // Writes the cell straight into the model, without the text cursor, so a change can turn
        // up far from where the cursor stands.
        s.at(1 + pick(kRows), 1 + pick(kCols)) = Cell{glyph(), std::uint8_t(fg), std::uint8_t(bg)};
        return;
      case 4: case 5: case 6: {
        s.setColor(fg, bg);
        s.locate(1 + pick(kRows), 1 + pick(kCols));
        const std::string t = text();
        if (pick(3) == 0) {
          s.putLine(t);
        } else {
          s.put(t);
        }
        return;
      }
      case 7: case 8: {
        // A run in one colour, with a few cells of the row left as they were.
        const int row = 1 + pick(kRows), from = 1 + pick(kCols), len = 1 + pick(kCols + 1 - from);
        const std::uint8_t ch = glyph();
        // The run cannot leave the row: from column 78, pick(kCols + 1 - from) is pick(3), so len
        // is 1 to 3 and the last cell is at most column 80.
        for (int c = from; c < from + len; ++c) {
          // About one cell in four is skipped, which leaves short unchanged gaps where the
          // renderer must choose between moving and reprinting.
          if (pick(4) != 0) s.at(row, c) = Cell{ch, std::uint8_t(fg), std::uint8_t(bg)};
        }
        return;
      }
      default:
        // Three times in four this edit does nothing, so a batch may leave the screen unchanged; a
        // full clear comes about once in 40 edits.
        if (pick(4) == 0) {
          s.setColor(fg, bg);
          s.clear();
        }
        return;
    }
  }

  std::mt19937 rng_;
  std::array<std::pair<int, int>, 4> palette_{};
};

// Names each instance of the suite. The array is indexed by the enumerator's value, so its order
// must follow ColorMode, and the names may hold only letters, digits and underscores for the test
// framework to accept them.
std::string modeName(const ::testing::TestParamInfo<ColorMode>& mode) {
  static const char* const kNames[] = {"Ansi16", "Palette256", "TrueColor"};
  return kNames[static_cast<int>(mode.param)];
}

class RendererProperty : public ::testing::TestWithParam<ColorMode> {};

TEST_P(RendererProperty, TerminalShowsTheModelAfterEveryPresent) {
  constexpr unsigned kSeeds = 60;
  constexpr int kBatches = 14;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rig rig(GetParam());
    RandomEdits edits(seed);
    // HasFailure covers the whole test, so after the first mismatch the remaining batches and
    // seeds are skipped and the report shows only the seed and batch that broke.
    for (int b = 0; b < kBatches && !HasFailure(); ++b) {
      SCOPED_TRACE("batch " + std::to_string(b));
      edits.batch(rig.screen);
      // About one batch in eight forces a full redraw, mixing it with the incremental ones.
      if (edits.pick(8) == 0) rig.renderer.invalidate();
      CursorState cursor = rig.modelCursor(edits.pick(3) == 0);
      // A quarter of the time the cursor is put somewhere unrelated to the model's own, so its
      // placing is tested apart from where the last text ended.
      if (edits.pick(4) == 0) cursor = {1 + edits.pick(kRows), 1 + edits.pick(kCols), cursor.visible};
      ASSERT_NO_THROW(rig.present(cursor));
      rig.expectTerminalMatches(cursor);
      // This goes past the interpreter, which is harmless as long as the result is empty, as it
      // must be here.
      EXPECT_EQ(rig.renderer.present(rig.screen, cursor), "") << "a second present has nothing to send";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachColorMode, RendererProperty,
                         ::testing::Values(ColorMode::Ansi16, ColorMode::Palette256, ColorMode::TrueColor),
                         modeName);

// ---- Colours ----

TEST(RendererColor, VgaColoursMapToEachMode) {
  struct Case {
    ColorMode mode;
    int vga;
    bool background;
    // Only the parameters, without the opening "\e[" and the closing "m", so several can be joined
    // in one sequence.
    const char* params;
  };
  // VGA counts blue as 1 and red as 4, ANSI the other way round, with green as 2 in both. So VGA
  // 3, green and blue, becomes 2 + 4 = 6 and gives "36", and VGA 14 = 8 + 6 becomes bright 3 and
  // gives "93".
  const Case cases[] = {
      {ColorMode::Ansi16, 1, false, "34"},  // VGA blue is ANSI 4
      {ColorMode::Ansi16, 1, true, "44"},
      {ColorMode::Ansi16, 4, false, "31"},  // VGA red is ANSI 1
      {ColorMode::Ansi16, 6, true, "43"},
      {ColorMode::Ansi16, 3, false, "36"},
      {ColorMode::Ansi16, 7, false, "37"},
      {ColorMode::Ansi16, 8, false, "90"},  // brightness by 90–97, never bold
      {ColorMode::Ansi16, 9, false, "94"},
      {ColorMode::Ansi16, 14, false, "93"},
      {ColorMode::Ansi16, 15, false, "97"},
      {ColorMode::Palette256, 0, true, "48;5;16"},  // black from the fixed part, not theme entry 0
      {ColorMode::Palette256, 6, false, "38;5;130"},
      {ColorMode::Palette256, 7, false, "38;5;248"},
      {ColorMode::Palette256, 15, false, "38;5;231"},
      {ColorMode::TrueColor, 6, false, "38;2;170;85;0"},
      {ColorMode::TrueColor, 1, true, "48;2;0;0;170"},
      {ColorMode::TrueColor, 8, false, "38;2;85;85;85"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colorParams(c.mode, c.vga, c.background), c.params) << "VGA " << c.vga;
  }
}

TEST(RendererColor, PaletteEntriesAreTheNearestOfTheFixedPart) {
  // By squared RGB distance over entries 16–255 (6x6x6 cube and grey ramp), computed apart.
  constexpr int kExpected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  // VGA 6 is 170, 85, 0. Entry 130 is 16 + 36·3 + 6·1 + 0, the cube colour 175, 95, 0, at a
  // distance of 25 + 100 + 0 = 125. VGA 7 goes to the grey ramp: entry 248 is 168 in each channel,
  // distance 12, against 75 for the cube's 175.
  for (int vga = 0; vga < 16; ++vga) EXPECT_EQ(nearestPaletteIndex(vga), kExpected[vga]) << "VGA " << vga;
}

TEST(RendererColor, ModeFromTheEnvironment) {
  struct Case {
    const char* term;
    const char* colorterm;
    ColorMode mode;
  };
  // COLORTERM decides first, but only with "truecolor" or "24bit"; empty, unset or another word
  // such as "yes" leaves the choice to TERM. Null stands for an unset variable and must be
  // accepted for both.
  const Case cases[] = {
      {"xterm-256color", nullptr, ColorMode::Palette256}, {"screen-256color", "", ColorMode::Palette256},
      {"xterm-256color", "truecolor", ColorMode::TrueColor}, {"xterm", "24bit", ColorMode::TrueColor},
      {"xterm", nullptr, ColorMode::Ansi16},           {"linux", nullptr, ColorMode::Ansi16},
      {"screen", nullptr, ColorMode::Ansi16},          {nullptr, nullptr, ColorMode::Ansi16},
      {"xterm", "yes", ColorMode::Ansi16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colorModeFromEnv(c.term, c.colorterm), c.mode)
        << (c.term ? c.term : "(null)") << " / " << (c.colorterm ? c.colorterm : "(null)");
  }
}

// ---- Only what changed goes out ----

TEST(RendererChanges, NothingGoesOutWhenNoLookChanged) {
  Rig rig(ColorMode::Palette256);
  rig.screen.at(3, 3) = Cell{'a', 7, 0};
  rig.screen.at(4, 4) = Cell{' ', 7, 0};
  rig.screen.at(5, 5) = Cell{0xDB, 4, 0};
  rig.screen.at(6, 6) = Cell{' ', 7, 2};
  rig.present();
  // Asserted before the edits below, since their empty result means something only if the renderer
  // had already settled.
  ASSERT_EQ(rig.present(), "");

  rig.screen.at(4, 4) = Cell{' ', 12 + 16, 0};  // a blank's foreground and blink are not seen
  rig.screen.at(7, 7) = Cell{0x00, 3, 0};       // nor are blanks told apart by byte
  rig.screen.at(8, 8) = Cell{0xFF, 3, 0};
  rig.screen.at(9, 9) = Cell{'q', 0, 0};        // text in the background's colour
  rig.screen.at(5, 5) = Cell{' ', 1, 4};        // a steady block is a blank of its colour
  rig.screen.at(6, 6) = Cell{0xDB, 2, 2};
  rig.screen.at(10, 10) = Cell{0xDB, 0, 5};     // the dissolve's black block on black
  EXPECT_EQ(rig.present(), "");
  // The interpreter still holds the first drawing while the model now has other bytes, so this
  // also checks that firstDifference compares looks and not cell contents.
  rig.expectTerminalMatches({});
}

// The glyph each byte shows on a text screen, by byte; 0x0000 shows as a blank.
constexpr char32_t kScreenGlyphs[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

TEST(RendererChanges, GlyphsForEveryByteIncludingControlCodes) {
  constexpr char32_t kSpace = 0x20, kNoBreakSpace = 0xA0;
  Rig rig(ColorMode::Ansi16);
  // Gets the first full drawing out of the way, so each result in the loop holds only what cell
  // 2,2 needed.
  rig.present();
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    // White on blue keeps the colours apart, so no glyph vanishes into its background.
    rig.screen.at(2, 2) = Cell{byte, 15, 1};
    const std::string out = rig.present();
    const char32_t glyph = kScreenGlyphs[b];
    // Blanks of any byte are drawn as the background; every other glyph goes out as itself.
    const bool blank = glyph == 0 || glyph == kSpace || glyph == kNoBreakSpace;
    EXPECT_EQ(rig.term.at(2, 2).glyph, blank ? kSpace : glyph) << b;
    if (!blank) {
      std::string utf8;
      appendUtf8(utf8, glyph);
      // Searched for and not compared whole, because moves and colours may surround the glyph.
      // Byte 0x01, for example, shows as U+263A and goes out as E2 98 BA.
      EXPECT_NE(out.find(utf8), std::string::npos) << b;
    }
    // ESC starts the renderer's own sequences; the interpreter checks none is stray.
    if ((byte < 0x20 && byte != 0x1B) || byte == 0x7F) {
      EXPECT_EQ(out.find(static_cast<char>(byte)), std::string::npos) << b;
    }
  }
  rig.expectTerminalMatches({});
}

// The bytes between two changed cells: the shortest move, or reprinting what stands between.
TEST(RendererChanges, ShortestWayFromOneChangedCellToTheNext) {
  struct Case {
    int r1, c1, r2, c2;
    // What must stand between the "a" and the "b" in the output.
    const char* between;
  };
  // Writing "a" moves the cursor one column on, so distances count from c1 + 1. After column 5 it
  // stands at 6; column 10 is 4 cells away, which costs 4 bytes as "\e[4C" and 4 as reprinted
  // blanks.
  const Case cases[] = {
      {2, 5, 2, 6, ""},          // adjacent
      {2, 5, 2, 7, " "},         // one unchanged blank reprinted beats "\e[C"
      {2, 5, 2, 10, "\x1b[4C"},  // a tie with reprinting keeps the move
      {2, 5, 2, 30, "\x1b[30G"},  // as long as "\e[24C": the absolute form
      {2, 5, 3, 6, "\x1b[B"},
      {2, 5, 9, 6, "\x1b[9d"},
      {2, 5, 3, 1, "\x1b[3H"},
      {2, 5, 3, 2, "\x1b[3;2H"},
      {2, 70, 2, 79, "\x1b[8C"},
      {2, 79, 2, 80, ""},
      {2, 80, 3, 1, "\x1b[3H"},  // behind column 80 only an absolute move is safe
      {2, 80, 3, 80, "\x1b[3;80H"},
      {12, 20, 12, 79, "\x1b[79G"},
  };
  for (const Case& c : cases) {
    Rig rig(ColorMode::Ansi16);
    // Drawing this letter first puts colour 7 on 0 in force, so "a" and "b" need no colour
    // sequence and the expected bytes hold only moves and glyphs.
    rig.screen.at(1, 1) = Cell{'x', 7, 0};
    rig.present();
    rig.screen.at(c.r1, c.c1) = Cell{'a', 7, 0};
    rig.screen.at(c.r2, c.c2) = Cell{'b', 7, 0};
    const std::string start = c.c1 == 1 ? "\x1b[" + std::to_string(c.r1) + "H"
                                        : "\x1b[" + std::to_string(c.r1) + ";" + std::to_string(c.c1) + "H";
    EXPECT_EQ(rig.present(), start + "a" + c.between + "b") << c.r1 << "," << c.c1 << " to " << c.r2 << "," << c.c2;
    rig.expectTerminalMatches({});
  }
}

TEST(RendererChanges, ColourChangesAreCombinedAndBlinkEndsWithoutAReset) {
  Rig rig(ColorMode::Ansi16);
  rig.present();
  // The steps depend on their order, as each expects only what differs from the one before. "d"
  // keeps foreground 12 and so sends just the background and blink. For "e", "0;94;44" is one byte
  // shorter than "25;94;44", whereas for "b" a reset would mean sending both colours again.
  const std::pair<Cell, const char*> steps[] = {
      {Cell{'a', 9 + 16, 1}, "\x1b[H\x1b[94;44;5ma"},
      {Cell{'b', 9, 1}, "\x1b[25mb"},             // blink off alone
      {Cell{'c', 12, 2}, "\x1b[91;42mc"},
      {Cell{'d', 12 + 16, 0}, "\x1b[40;5md"},
      {Cell{'e', 9, 1}, "\x1b[0;94;44me"},        // everything changes: the reset is shorter than 25
  };
  int col = 1;
  for (const auto& [cell, bytes] : steps) {
    // The cells lie side by side, so the cursor already stands on the next one and no move appears
    // after the first step.
    rig.screen.at(1, col++) = cell;
    EXPECT_EQ(rig.present(), bytes);
  }
  rig.expectTerminalMatches({});
}

// ---- Cursor and full redraws ----

TEST(RendererCursor, ShownOnlyOnChangeAndPlacedWhereTheConsoleLeftIt) {
  Rig rig(ColorMode::Ansi16);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(rig.present().rfind("\x1b[?25l", 0), 0u) << "hidden before anything is drawn";
  EXPECT_EQ(rig.present({5, 5, false}), "") << "a hidden cursor is not moved";
  EXPECT_EQ(rig.present({5, 5, true}), "\x1b[5;5H\x1b[?25h");
  EXPECT_EQ(rig.present({5, 5, true}), "");
  rig.screen.at(5, 5) = Cell{'k', 0, 7};
  EXPECT_EQ(rig.present({5, 6, true}), "\x1b[30;47mk") << "writing left the cursor in place";
  // Same colours as the "k" before it, so only the move and the letter are expected.
  rig.screen.at(25, 80) = Cell{'z', 0, 7};
  EXPECT_EQ(rig.present({25, 80, true}), "\x1b[25;80Hz") << "the last cell, and the cursor stays on it";
  EXPECT_EQ(rig.present({25, 80, false}), "\x1b[?25l");
  rig.expectTerminalMatches({25, 80, false});
}

TEST(RendererCursor, InvalidateClearsAndRedrawsEverything) {
  Rig rig(ColorMode::TrueColor);
  rig.screen.setColor(14, 1);
  rig.screen.put("redrawn");
  rig.present({1, 8, true});
  rig.renderer.invalidate();
  const std::string out = rig.present({1, 8, true});
  // The reset comes before the clear because many terminals fill a cleared screen with the
  // background colour in force.
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("redrawn"), std::string::npos);
  // The show sequence is 6 bytes long and must come last, after the drawing, although the cursor
  // was visible before.
  EXPECT_EQ(out.substr(out.size() - 6), "\x1b[?25h") << "visibility is not trusted after invalidate";
  rig.expectTerminalMatches({1, 8, true});
  // Even a black screen is drawn: the cleared terminal shows its own default background.
  Rig black(ColorMode::Palette256);
  black.screen.setColor(7, 0);
  black.screen.clear();
  // At 25 by 80 this asks for more than 2000 bytes: at least one for each cell, plus the sequences
  // around them.
  EXPECT_GT(black.present().size(), std::size_t(kRows * kCols));
  black.expectTerminalMatches({});
}

// ---- Byte budgets, under the fake clock ----

TEST(RendererBudget, OneTitleLogoCycleAtPalette256) {
  // Over 26 passes this allows 100 bytes a pass on average.
  constexpr std::size_t kCycleBudget = 2600;
  constexpr int kPassesPerCycle = 26;  // 1…12, the turn at 13, 12…1, the turn at 0
  Harness h;
  h.console.setColor(7, 0);
  h.console.clearScreen();
  // Sends the cleared screen before the count starts, so the budget covers only the animation.
  h.console.present();
  const std::size_t before = h.term.output.size();
  for (int pass = 0; pass < kPassesPerCycle; ++pass) logoPass(h.game, LogoInstance::Title);
  const std::size_t bytes = h.term.output.size() - before;
  // Makes sure the passes measured really came round to the first frame; a changed cycle length
  // would make the byte count cover something else.
  EXPECT_EQ(h.game.logo.animFrame, 1) << "one whole cycle";
  RecordProperty("logo_cycle_bytes", std::to_string(bytes));
  std::printf("title logo cycle: %zu bytes\n", bytes);
  EXPECT_LE(bytes, kCycleBudget);
  AnsiInterpreter term(ColorMode::Palette256);
  // Replays the output from its first byte, not from where counting began, since later bytes only
  // change what the earlier ones drew.
  ASSERT_NO_THROW(term.feed(h.term.output));
  EXPECT_EQ(term.firstDifference(h.console.screen()), "");
}

TEST(RendererBudget, OneDissolveOverAFullTextScreen) {
  constexpr std::size_t kDissolveBudget = 12 * 1024;
  Harness h;
  Console& c = h.console;
  c.setColor(7, 0);
  c.clearScreen();
  for (int r = 1; r <= 25; ++r) {
    c.setColor(r % 3 == 0 ? 14 : 7, 0);
    c.locate(r, 1);
    // Rows 1 to 25 get the letters b to z, each a different one, so a row shown in the wrong place
    // would be noticed. The last row stops at column 79, so the text does not run past the end of
    // the screen.
    c.put(std::string(r == 25 ? 79 : 80, static_cast<char>('a' + r % 26)));
  }
  // The full text is sent here and left out of the count; the budget is for what the dissolve adds
  // over it.
  c.present();
  const std::size_t before = h.term.output.size();
  dissolve(c);
  const std::size_t bytes = h.term.output.size() - before;
  RecordProperty("dissolve_bytes", std::to_string(bytes));
  std::printf("dissolve: %zu bytes\n", bytes);
  EXPECT_LE(bytes, kDissolveBudget);
  AnsiInterpreter term(ColorMode::Palette256);
  ASSERT_NO_THROW(term.feed(h.term.output));
  EXPECT_EQ(term.firstDifference(c.screen()), "");
}

}  // namespace
}  // namespace ruk::test

#include "render/renderer.hpp"
#include "render/row_sweep.hpp"
#include "render/sequence_encoder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "base/cp437.hpp"
#include "console/dissolve.hpp"
#include "scenes/logo_cycle.hpp"
#include "support/ansi_interpreter.hpp"
#include "support/harness.hpp"
#include "support/terminal_data.hpp"
#include "terminal/charset.hpp"
#include "terminal/terminfo.hpp"

namespace ruk::test {
namespace {

// A renderer and the interpreter of what it sends, side by side.
struct Rig {
  explicit Rig(const TerminalProfile& terminal) : renderer(terminal), term(terminal), profile(terminal) {}
  explicit Rig(ColorMode mode) : Rig(xtermProfile(mode)) {}

  std::string present(CursorState cursor = {}) {
    const std::string bytes = renderer.present(screen, cursor, phase);
    term.feed(bytes);
    return bytes;
  }
  // The cursor as the console hands it over.
  CursorState modelCursor(bool visible) const { return {screen.row(), std::min(screen.col(), kCols), visible}; }
  void expectTerminalMatches(const CursorState& cursor) {
    EXPECT_EQ(term.firstDifference(screen, phase), "");
    EXPECT_EQ(term.cursorVisible(), cursor.visible);
    if (cursor.visible) {
      EXPECT_EQ(term.cursorRow(), cursor.row);
      EXPECT_EQ(term.cursorCol(), cursor.col);
      const bool styled = cursor.underlineColor >= 0;
      EXPECT_EQ(term.cursorUnderlined(), styled && !profile.cursorUnderline.empty());
      EXPECT_EQ(term.cursorColor(), styled && !profile.cursorColorPrefix.empty() ? vgaHex(cursor.underlineColor) : "");
    }
  }

  Screen screen;
  Renderer renderer;
  AnsiInterpreter term;
  TerminalProfile profile;
  BlinkPhase phase = BlinkPhase::Shown;
};

// ---- What the terminal shows is what the model holds, over random edits ----

class RandomEdits {
 public:
  explicit RandomEdits(unsigned seed) : rng_(seed) {
    // A few colours per run, as real screens have, so runs of equal colour and reprints occur.
    for (auto& c : palette_) c = {pick(32), pick(8)};
  }

  void batch(Screen& s) {
    const int edits = 1 + pick(30);
    for (int k = 0; k < edits; ++k) edit(s);
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  std::pair<int, int> color() {
    if (pick(5) == 0) return {pick(32), pick(8)};
    return palette_[pick(static_cast<int>(palette_.size()))];
  }
  std::uint8_t glyph() {
    static constexpr std::uint8_t kPool[] = {0x00, 0x20, 0xFF, 0xDB, 0xDB, 0xDC, 0xDF, 0x01, 0x07, 0x0A,
                                             0x0D, 0x1B, 0x7F, 0x84, 0x94, 0x8E, 0xC4, 0xFE, 'R', 'u'};
    if (pick(3) == 0) return static_cast<std::uint8_t>(pick(256));
    return kPool[pick(sizeof kPool)];
  }
  std::string text() {
    std::string t(static_cast<std::size_t>(1 + pick(pick(4) == 0 ? 120 : 12)), ' ');
    const std::uint8_t fill = glyph();
    for (char& ch : t) ch = static_cast<char>(pick(3) == 0 ? glyph() : fill);
    return t;
  }
  void edit(Screen& s) {
    const auto [fg, bg] = color();
    switch (pick(10)) {
      case 0: case 1: case 2: case 3:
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
        for (int c = from; c < from + len; ++c) {
          if (pick(4) != 0) s.at(row, c) = Cell{ch, std::uint8_t(fg), std::uint8_t(bg)};
        }
        return;
      }
      default:
        if (pick(4) == 0) {
          s.setColor(fg, bg);
          s.clear();
        } else if (pick(3) == 0) {
          // Blanks from one cell to the end of the screen, as a scene's lower part emptied.
          const Cell blank{' ', std::uint8_t(fg), std::uint8_t(bg)};
          for (int i = pick(kRows * kCols); i < kRows * kCols; ++i) s.at(1 + i / kCols, 1 + i % kCols) = blank;
        }
        return;
    }
  }

  std::mt19937 rng_;
  std::array<std::pair<int, int>, 4> palette_{};
};

struct Terminal {
  const char* name;
  TerminalProfile profile;
};

// Each colour mode, with and without back-colour erase and cursor sequences.
const Terminal kTerminals[] = {
    {"Ansi16", xtermProfile(ColorMode::Ansi16)},
    {"Palette256", xtermProfile(ColorMode::Palette256)},
    {"TrueColor", xtermProfile(ColorMode::TrueColor)},
    {"Ansi16Plain", plainProfile(ColorMode::Ansi16)},
    {"Palette256Plain", plainProfile(ColorMode::Palette256)},
    {"TrueColorPlain", plainProfile(ColorMode::TrueColor)},
};

void checkRandomEdits(const TerminalProfile& profile) {
  constexpr unsigned kSeeds = 60;
  constexpr int kBatches = 14;
  constexpr BlinkPhase kPhases[] = {BlinkPhase::Shown, BlinkPhase::Hidden, BlinkPhase::ByTerminal};
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rig rig(profile);
    RandomEdits edits(seed);
    for (int b = 0; b < kBatches && !::testing::Test::HasFailure(); ++b) {
      SCOPED_TRACE("batch " + std::to_string(b));
      // Mostly the blink toggling alone, as the console's clock does it.
      if (edits.pick(3) != 0) edits.batch(rig.screen);
      rig.phase = kPhases[edits.pick(3)];
      if (edits.pick(8) == 0) rig.renderer.invalidate();
      CursorState cursor = rig.modelCursor(edits.pick(3) == 0);
      if (edits.pick(4) == 0) cursor = {1 + edits.pick(kRows), 1 + edits.pick(kCols), cursor.visible};
      if (edits.pick(2) == 0) cursor.underlineColor = edits.pick(16);
      ASSERT_NO_THROW(rig.present(cursor));
      rig.expectTerminalMatches(cursor);
      EXPECT_FALSE(rig.term.inAlternateSet()) << "a present ends in the ordinary set";
      EXPECT_EQ(rig.renderer.present(rig.screen, cursor, rig.phase), "") << "a second present has nothing to send";
    }
  }
}

// A few frames shown over and over, as an animation's are: once a frame has come round from the
// same state, it goes out as it was planned then.
void checkFramesComingRound(const TerminalProfile& profile) {
  constexpr unsigned kSeeds = 30;
  constexpr int kFrames = 4, kRounds = 4;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rig rig(profile);
    RandomEdits edits(seed);
    std::vector<Screen> frames;
    for (int f = 0; f < kFrames; ++f) {
      edits.batch(rig.screen);
      frames.push_back(rig.screen);
    }
    for (int round = 0; round < kRounds && !::testing::Test::HasFailure(); ++round) {
      for (const Screen& frame : frames) {
        rig.screen = frame;
        // Now and then the cursor or the blink differs, so a frame meets another terminal state.
        rig.phase = edits.pick(8) == 0 ? BlinkPhase::Hidden : BlinkPhase::Shown;
        const CursorState cursor = rig.modelCursor(edits.pick(8) == 0);
        ASSERT_NO_THROW(rig.present(cursor));
        rig.expectTerminalMatches(cursor);
      }
    }
  }
}

class RendererProperty : public ::testing::TestWithParam<Terminal> {};

TEST_P(RendererProperty, TerminalShowsTheModelAfterEveryPresent) { checkRandomEdits(GetParam().profile); }
TEST_P(RendererProperty, TerminalShowsTheModelAsFramesComeRound) { checkFramesComingRound(GetParam().profile); }

INSTANTIATE_TEST_SUITE_P(EachTerminal, RendererProperty, ::testing::ValuesIn(kTerminals),
                         [](const ::testing::TestParamInfo<Terminal>& each) { return std::string(each.param.name); });

// A row drawn once, then left standing while more frames than the renderer keeps go by: what the
// terminal shows of it stays known after the frame that drew it gave way.
TEST(RendererMemo, ARowLeftStandingStaysKnownAfterItsFrameGaveWay) {
  for (const Terminal& t : kTerminals) {
    SCOPED_TRACE(t.name);
    Rig rig(t.profile);
    rig.present();
    rig.screen.at(10, 40) = Cell{'A', 14, 1};
    rig.present();
    for (int f = 0; f < 40; ++f) {
      rig.screen.at(1 + f % 3, 1 + f) = Cell{static_cast<std::uint8_t>('a' + f % 26), 7, 0};
      rig.present();
    }
    rig.screen.at(10, 40) = Cell{' ', 7, 0};
    rig.present();
    rig.expectTerminalMatches({});
  }
}

// In a window of another size the screen stands where the placement puts it, everything around
// it black, with and without back-colour erase; a new window size redraws it all in its new place.
class RendererInWindow : public ::testing::TestWithParam<Terminal> {};

TEST_P(RendererInWindow, ScreenInItsPlaceAndBlackAroundIt) {
  constexpr unsigned kSeeds = 12;
  constexpr int kBatches = 10;
  const TerminalSize kWindows[] = {{80, 24}, {120, 40}, {83, 27}, {81, 25}, {120, 24}, {200, 60}, {80, 25}};
  const TerminalProfile& profile = GetParam().profile;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomEdits edits(seed);
    Screen screen;
    Renderer renderer(profile);
    TerminalSize window = kWindows[seed % std::size(kWindows)];
    auto term = std::make_unique<AnsiInterpreter>(profile, window);
    for (int b = 0; b < kBatches && !HasFailure(); ++b) {
      if (edits.pick(4) == 0) {
        // A resize: the terminal's cells are no longer known, every one must be drawn again.
        window = kWindows[static_cast<std::size_t>(edits.pick(static_cast<int>(std::size(kWindows))))];
        term = std::make_unique<AnsiInterpreter>(profile, window);
        renderer.invalidate();  // as the console does on every resize, same size or not
      }
      const ScreenPlacement placement = *placeScreen(window, false);
      SCOPED_TRACE("window " + std::to_string(window.cols) + "x" + std::to_string(window.rows) + ", batch " +
                   std::to_string(b));
      edits.batch(screen);
      renderer.setPlacement(placement);
      const CursorState cursor{1 + edits.pick(kRows), 1 + edits.pick(kCols), edits.pick(2) == 0};
      ASSERT_NO_THROW(term->feed(renderer.present(screen, cursor, BlinkPhase::Shown)));
      EXPECT_EQ(term->firstDifference(screen, BlinkPhase::Shown, placement), "");
      if (cursor.visible) {
        EXPECT_EQ(term->cursorRow(), placement.windowRow(std::min(cursor.row, placement.rows)));
        EXPECT_EQ(term->cursorCol(), placement.windowCol(cursor.col));
      }
    }
  }
}

// Inside tmux or screen: back-colour erase, but the black around the screen never by an erase.
TerminalProfile multiplexed(ColorMode mode) {
  TerminalProfile profile = xtermProfile(mode);
  profile.erasesAroundScreen = false;
  return profile;
}

const Terminal kWindowTerminals[] = {
    kTerminals[0], kTerminals[1], kTerminals[2], kTerminals[3], kTerminals[4], kTerminals[5],
    {"Ansi16Multiplexed", multiplexed(ColorMode::Ansi16)},
    {"Palette256Multiplexed", multiplexed(ColorMode::Palette256)},
};

INSTANTIATE_TEST_SUITE_P(EachTerminal, RendererInWindow, ::testing::ValuesIn(kWindowTerminals),
                         [](const ::testing::TestParamInfo<Terminal>& each) { return std::string(each.param.name); });

// A terminal in an 8-bit or ASCII locale: its entry's line-drawing set where it has one.
struct CharsetTerminal {
  const char* name;
  Charset charset;
  const char* entry;  // fixture; null for none
  ColorMode mode;
  bool bce;
};

void PrintTo(const CharsetTerminal& t, std::ostream* os) { *os << t.name; }

TerminalProfile charsetProfile(const CharsetTerminal& t) {
  TerminalProfile profile = t.bce ? xtermProfile(t.mode) : plainProfile(t.mode);
  const std::optional<Terminfo> entry = t.entry ? parseTerminfo(terminfoFixture(t.entry)) : std::nullopt;
  profile.glyphs = glyphSetFor(t.charset, entry ? &*entry : nullptr);
  return profile;
}

const CharsetTerminal kCharsetTerminals[] = {
    {"Latin1XtermAnsi16", Charset::Latin1, "xterm", ColorMode::Ansi16, true},
    {"Latin1XtermPalette256Plain", Charset::Latin1, "xterm-256color", ColorMode::Palette256, false},
    {"Latin1LinuxShiftOut", Charset::Latin1, "linux", ColorMode::Ansi16, true},
    {"Latin9XtermTrueColor", Charset::Latin9, "xterm-256color", ColorMode::TrueColor, true},
    {"AsciiNoEntryAnsi16Plain", Charset::Ascii, nullptr, ColorMode::Ansi16, false},
};

class RendererCharsetProperty : public ::testing::TestWithParam<CharsetTerminal> {};

TEST_P(RendererCharsetProperty, TerminalShowsTheModelInItsOwnCharacterSet) {
  checkRandomEdits(charsetProfile(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EachCharset, RendererCharsetProperty, ::testing::ValuesIn(kCharsetTerminals),
                         [](const ::testing::TestParamInfo<CharsetTerminal>& each) { return std::string(each.param.name); });

// Exact bytes for one decision: the line-drawing set is entered, like the pen, once for a run
// of cells that need it, and left before text.
TEST(RendererCharset, TheLineDrawingSetIsEnteredOnceForARunAndLeftBeforeText) {
  Rig rig(charsetProfile(kCharsetTerminals[0]));
  rig.screen.setColor(9);
  rig.screen.locate(3, 25);
  rig.screen.put("1 \xC4\xC4\xC4>");
  const std::string out = rig.present();
  EXPECT_NE(out.find("1 \x1b(0qqq\x1b(B>"), std::string::npos) << out;
  rig.expectTerminalMatches({});
}

TEST(RendererCharset, FullBlocksWithoutAGlyphAreBlanksOfTheirColourBrightOnesToo) {
  for (ColorMode mode : {ColorMode::Ansi16, ColorMode::Palette256}) {
    CharsetTerminal t = kCharsetTerminals[0];
    t.mode = mode;
    Rig rig(charsetProfile(t));
    for (int fg = 0; fg < 16; ++fg) rig.screen.at(5, 1 + fg) = Cell{0xDB, std::uint8_t(fg), 0};
    rig.present();
    for (int fg = 0; fg < 16; ++fg) EXPECT_EQ(rig.term.at(5, 1 + fg), (Look{U' ', 0, fg, false})) << fg;
  }
}


// ---- Colours ----

TEST(RendererColor, VgaColoursMapToEachMode) {
  struct Case {
    ColorMode mode;
    int vga;
    bool background;
    const char* params;
  };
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
    TerminalProfile profile;
    profile.colorMode = c.mode;
    std::string sent;
    Encoder encoder(profile, &sent);
    encoder.setPen(c.background ? Pen{-1, c.vga, false} : Pen{c.vga, -1, false}, PenSpelling::Changes);
    EXPECT_EQ(sent, "\x1b[" + std::string(c.params) + "m") << "VGA " << c.vga;
  }
}

TEST(RendererColor, PaletteEntriesAreTheNearestOfTheFixedPart) {
  // By squared RGB distance over entries 16–255 (6x6x6 cube and grey ramp), computed apart.
  constexpr int kExpected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int vga = 0; vga < 16; ++vga) EXPECT_EQ(nearestPaletteIndex(vga), kExpected[vga]) << "VGA " << vga;
}

// ---- Only what changed goes out ----

TEST(RendererChanges, NothingGoesOutWhenNoLookChanged) {
  Rig rig(ColorMode::Palette256);
  rig.screen.at(3, 3) = Cell{'a', 7, 0};
  rig.screen.at(4, 4) = Cell{' ', 7, 0};
  rig.screen.at(5, 5) = Cell{0xDB, 4, 0};
  rig.screen.at(6, 6) = Cell{' ', 7, 2};
  rig.present();
  ASSERT_EQ(rig.present(), "");

  rig.screen.at(4, 4) = Cell{' ', 12 + 16, 0};  // a blank's foreground and blink are not seen
  rig.screen.at(7, 7) = Cell{0x00, 3, 0};       // nor are blanks told apart by byte
  rig.screen.at(8, 8) = Cell{0xFF, 3, 0};
  rig.screen.at(9, 9) = Cell{'q', 0, 0};        // text in the background's colour
  rig.screen.at(5, 5) = Cell{' ', 1, 4};        // a steady block is a blank of its colour
  rig.screen.at(6, 6) = Cell{0xDB, 2, 2};
  rig.screen.at(10, 10) = Cell{0xDB, 0, 5};     // the dissolve's black block on black
  EXPECT_EQ(rig.present(), "");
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
  rig.present();
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    rig.screen.at(2, 2) = Cell{byte, 15, 1};
    const std::string out = rig.present();
    const char32_t glyph = kScreenGlyphs[b];
    // Blanks of any byte are drawn as the background; every other glyph goes out as itself.
    const bool blank = glyph == 0 || glyph == kSpace || glyph == kNoBreakSpace;
    EXPECT_EQ(rig.term.at(2, 2).glyph, blank ? kSpace : glyph) << b;
    if (!blank) {
      std::string utf8;
      appendUtf8(utf8, glyph);
      EXPECT_NE(out.find(utf8), std::string::npos) << b;
    }
    // ESC starts the renderer's own sequences, and backspace, line feed and carriage return
    // are its moves; the interpreter checks none is stray.
    const bool move = byte == '\b' || byte == '\n' || byte == '\r';
    if ((byte < 0x20 && byte != 0x1B && !move) || byte == 0x7F) {
      EXPECT_EQ(out.find(static_cast<char>(byte)), std::string::npos) << b;
    }
  }
  rig.expectTerminalMatches({});
}

// From the cursor behind (1,1) to two changed cells: never more bytes than the shortest way
// known (moves, or reprinting what stands between), whichever the renderer picks.
TEST(RendererChanges, NoMoreBytesThanTheShortestWayFromOneChangedCellToTheNext) {
  struct Case {
    int r1, c1, r2, c2;
    const char* bytes;
  };
  const Case cases[] = {
      {2, 5, 2, 6, "\x1b[5G\nab"},             // a column, then a line feed; adjacent
      {2, 5, 2, 7, "\x1b[5G\na b"},            // one unchanged blank reprinted beats "\e[C"
      {2, 5, 2, 10, "\x1b[5G\na\x1b[4Cb"},
      {2, 5, 2, 30, "\x1b[5G\na\x1b[30Gb"},    // as long as "\e[24C": the absolute form
      {2, 5, 3, 6, "\x1b[5G\na\nb"},
      {2, 5, 3, 4, "\x1b[5G\na\b\b\nb"},      // backspaces
      {2, 5, 9, 6, "\x1b[5G\na\x1b[9db"},
      {2, 5, 3, 1, "\x1b[5G\na\r\nb"},
      {2, 5, 3, 2, "\n\nb\x1b[A  a"},         // the lower row first, then up
      {2, 70, 2, 79, "\x1b[70G\na\x1b[8Cb"},
      {2, 79, 2, 80, "\x1b[79G\nab"},
      {2, 80, 3, 1, "\x1b[80G\na\r\nb"},       // behind column 80 only an absolute column is safe
      {2, 80, 3, 80, "\x1b[80G\na\x1b[80G\nb"},
      {12, 20, 12, 79, "\x1b[12;20Ha\x1b[79Gb"},
      {24, 3, 25, 3, "\x1b[24;3Ha\b\nb"},
      {25, 3, 25, 5, "\x1b[25;3Ha b"},
  };
  for (const Case& c : cases) {
    Rig rig(ColorMode::Ansi16);
    rig.screen.at(1, 1) = Cell{'x', 7, 0};
    rig.present();
    rig.screen.at(c.r1, c.c1) = Cell{'a', 7, 0};
    rig.screen.at(c.r2, c.c2) = Cell{'b', 7, 0};
    EXPECT_LE(rig.present().size(), std::string(c.bytes).size()) << c.r1 << "," << c.c1 << " to " << c.r2 << "," << c.c2;
    rig.expectTerminalMatches({});
  }
}

TEST(RendererChanges, ColourChangesAreCombinedAndBlinkEndsWithoutAReset) {
  Rig rig(ColorMode::Ansi16);
  rig.phase = BlinkPhase::ByTerminal;
  rig.present();
  const std::pair<Cell, const char*> steps[] = {
      {Cell{'a', 9 + 16, 1}, "\x1b[H\x1b[94;44;5ma"},
      {Cell{'b', 9, 1}, "\x1b[25mb"},             // blink off alone
      {Cell{'c', 12, 2}, "\x1b[91;42mc"},
      {Cell{'d', 12 + 16, 0}, "\x1b[40;5md"},
      {Cell{'e', 9, 1}, "\x1b[0;94;44me"},        // everything changes: the reset is shorter than 25
  };
  int col = 1;
  for (const auto& [cell, bytes] : steps) {
    rig.screen.at(1, col++) = cell;
    EXPECT_EQ(rig.present(), bytes);
  }
  rig.expectTerminalMatches({});
}

// ---- Erases ----

// Rows 5 and 6 full of text, then some of it blanked: the bytes of that present.
TEST(RendererErase, BlanksGoOutAsTheShortestOfErasesAndSpaces) {
  struct Blank {
    int row, from, to, bg;
  };
  struct Case {
    const char* what;
    TerminalProfile profile;
    std::vector<Blank> blanks;
    int changedCol;  // a cell of row 5 that turns to 'y', 0 for none
    const char* bytes;
  };
  const TerminalProfile bce = xtermProfile(ColorMode::Ansi16);
  const Case cases[] = {
      {"a run of twelve", bce, {{5, 10, 21, 0}}, 0, "\x1b[5;10H\x1b[12X"},
      {"a run of three", bce, {{5, 10, 12, 0}}, 0, "\x1b[5;10H   "},
      {"a run and text right behind it", bce, {{5, 10, 15, 0}}, 16, "\x1b[5;10H      y"},
      {"the rest of a row", bce, {{5, 10, 80, 0}}, 0, "\x1b[5;10H\x1b[K"},
      {"the rest of the screen", bce, {{5, 10, 80, 0}, {6, 1, 80, 0}}, 0, "\x1b[5;10H\x1b[J"},
      {"a run in another background", bce, {{5, 10, 21, 1}}, 0, "\x1b[5;10H\x1b[44m\x1b[12X"},
      {"no back-colour erase", plainProfile(ColorMode::Ansi16), {{5, 10, 21, 0}}, 0, "\x1b[5;10H            "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.profile);
    for (int row : {5, 6}) {
      for (int col = 1; col <= kCols; ++col) rig.screen.at(row, col) = Cell{'x', 7, 0};
    }
    rig.present();
    rig.screen.at(1, 1) = Cell{'m', 7, 0};  // the cursor starts from a known place
    rig.present();
    for (const Blank& b : c.blanks) {
      for (int col = b.from; col <= b.to; ++col) rig.screen.at(b.row, col) = Cell{' ', 7, std::uint8_t(b.bg)};
    }
    if (c.changedCol) rig.screen.at(5, c.changedCol) = Cell{'y', 7, 0};
    EXPECT_EQ(rig.present(), c.bytes);
    rig.expectTerminalMatches({});
  }
}

TEST(RendererErase, EveryClearOfTheScreenGoesOutAsOneEraseInItsBackground) {
  Rig rig(ColorMode::Palette256);
  rig.screen.setColor(14, 1);
  rig.screen.put("text");
  rig.present();
  rig.screen.setColor(7, 4);
  rig.screen.clear();
  rig.screen.put("hi");
  EXPECT_EQ(rig.present(), "\x1b[48;5;124m\x1b[2J\x1b[H\x1b[38;5;248mhi") << "the background first, then the erase";
  rig.screen.setColor(7, 4);
  rig.screen.clear();
  EXPECT_EQ(rig.present(), "\x1b[2J") << "an erase even where nothing changed: it wipes what glyphs left behind";
  rig.expectTerminalMatches({});

  // Without back-colour erase the erase shows the terminal's own background: every cell is drawn.
  Rig plain(plainProfile(ColorMode::Palette256));
  plain.present();
  plain.screen.clear();
  const std::string out = plain.present();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_GE(out.size(), std::size_t(kRows * kCols));
  plain.expectTerminalMatches({});
}

// ---- Blink ----

TEST(RendererBlink, BlinkingCellsAreShownAndHiddenByTheGameAndByTheTerminalOnlyAtTheEnd) {
  Rig rig(ColorMode::Ansi16);
  rig.present();
  rig.screen.at(3, 5) = Cell{'B', 14 + 16, 1};
  rig.screen.at(3, 6) = Cell{0xDB, 13 + 16, 0};
  rig.screen.at(3, 8) = Cell{'s', 14, 1};
  const auto blinkAttribute = [](const std::string& out) {
    return out.find(";5m") != std::string::npos || out.find("[5m") != std::string::npos ||
           out.find(";5;") != std::string::npos || out.find("[5;") != std::string::npos;
  };
  const struct {
    BlinkPhase phase;
    bool sends;
  } steps[] = {
      {BlinkPhase::Shown, true},       // as steady cells
      {BlinkPhase::Hidden, true},      // each blinking cell in its background
      {BlinkPhase::Hidden, false},
      {BlinkPhase::Shown, true},
      {BlinkPhase::ByTerminal, true},  // the screen left at the end
  };
  for (const auto& step : steps) {
    rig.phase = step.phase;
    const std::string out = rig.present();
    EXPECT_EQ(!out.empty(), step.sends);
    EXPECT_EQ(blinkAttribute(out), step.phase == BlinkPhase::ByTerminal) << "only the end uses the attribute";
    rig.expectTerminalMatches({});
  }
  EXPECT_TRUE(rig.term.at(3, 5).blink);
  EXPECT_FALSE(rig.term.at(3, 8).blink);
}

// ---- Cursor and full redraws ----

TEST(RendererCursor, ShownOnlyOnChangeAndPlacedWhereTheConsoleLeftIt) {
  Rig rig(ColorMode::Ansi16);
  EXPECT_EQ(rig.present().rfind("\x1b[?25l", 0), 0u) << "hidden before anything is drawn";
  EXPECT_EQ(rig.present({5, 5, false}), "") << "a hidden cursor is not moved";
  EXPECT_EQ(rig.present({5, 5, true}), "\x1b[5;5H\x1b[?25h");
  EXPECT_EQ(rig.present({5, 5, true}), "");
  rig.screen.at(5, 5) = Cell{'k', 0, 7};
  EXPECT_EQ(rig.present({5, 6, true}), "\x1b[30;47mk") << "writing left the cursor in place";
  rig.screen.at(25, 80) = Cell{'z', 0, 7};
  EXPECT_EQ(rig.present({25, 80, true}), "\x1b[25;80Hz") << "the last cell, and the cursor stays on it";
  EXPECT_EQ(rig.present({25, 80, false}), "\x1b[?25l");
  rig.expectTerminalMatches({25, 80, false});
}

TEST(RendererCursor, LineInputGetsAnUnderlineInItsColourAndTheTerminalsOwnCursorComesBack) {
  const std::string underline = "\x1b[3 q", yellow = "\x1b]12;#FFFF55\a", grey = "\x1b]12;#AAAAAA\a";
  const std::string own = "\x1b[2 q\x1b]112\a", show = "\x1b[?25h";
  Rig rig(ColorMode::Palette256);
  rig.present();
  const struct {
    CursorState cursor;
    std::string bytes;
  } steps[] = {
      {{3, 4, true, 14}, "\x1b[3;4H" + underline + yellow + show},
      {{3, 5, true, 14}, "\x1b[C"},
      {{3, 5, true, 7}, grey},                 // the text colour changed
      {{3, 5, false, 7}, "\x1b[?25l"},         // hidden: its look does not matter
      {{3, 5, true, 7}, show},
      {{3, 5, true, -1}, own},                 // the cursor the program leaves behind
  };
  for (const auto& step : steps) {
    EXPECT_EQ(rig.present(step.cursor), step.bytes);
    rig.expectTerminalMatches(step.cursor);
  }
  rig.renderer.invalidate();  // a resize or a resume: the look is sent again
  EXPECT_NE(rig.present({3, 5, true, 14}).find(underline + yellow), std::string::npos);
  rig.expectTerminalMatches({3, 5, true, 14});

  Rig plain(plainProfile(ColorMode::Palette256));
  plain.present();
  EXPECT_EQ(plain.present({3, 4, true, 14}), "\x1b[3;4H" + show) << "a terminal that cannot keeps its cursor";
}

TEST(RendererCursor, InvalidateClearsAndRedrawsEverything) {
  Rig rig(ColorMode::TrueColor);
  rig.screen.setColor(14, 1);
  rig.screen.put("redrawn");
  rig.present({1, 8, true});
  rig.renderer.invalidate();
  const std::string out = rig.present({1, 8, true});
  EXPECT_EQ(out.rfind("\x1b[r\x1b[0;48;2;0;0;0m\x1b[2J", 0), 0u) << "the whole screen scrolls, the pen set whole, the erase in black";
  EXPECT_NE(out.find("redrawn"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 6), "\x1b[?25h") << "visibility is not trusted after invalidate";
  rig.expectTerminalMatches({1, 8, true});
  // Without back-colour erase even a black screen is drawn: the erased terminal shows its own
  // default background.
  Rig black(plainProfile(ColorMode::Palette256));
  black.screen.setColor(7, 0);
  black.screen.clear();
  const std::string all = black.present();
  EXPECT_EQ(all.rfind("\x1b[?25l\x1b[r\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_GT(all.size(), std::size_t(kRows * kCols));
  black.expectTerminalMatches({});
}

// ---- Byte budgets, under the fake clock ----

// One title logo cycle on the real scene loop once it runs (the first frame aside), on a
// terminal like xterm, by colour encoding.
TEST(RendererBudget, OneTitleLogoCycleInEachColourMode) {
  constexpr int kPassesPerCycle = 26;  // 1…12, the turn at 13, 12…1, the turn at 0
  const struct {
    ColorMode mode;
    std::size_t budget;
  } cases[] = {{ColorMode::Palette256, 1860}, {ColorMode::TrueColor, 2050}, {ColorMode::Ansi16, 1690}};
  for (const auto& c : cases) {
    Harness h(xtermProfile(c.mode));
    const Duration pass = pauseDuration(20);
    std::size_t atStart = 0, atEnd = 0;
    // In the middle of a pass, one cycle apart.
    h.term.at(pass * kPassesPerCycle + pass / 2, [&] { atStart = h.term.output.size(); });
    h.term.at(pass * (2 * kPassesPerCycle) + pass / 2, [&] { atEnd = h.term.output.size(); });
    h.term.horizon = pass * (2 * kPassesPerCycle + 2);
    h.run({SceneId::Title});
    const std::size_t bytes = atEnd - atStart;
    std::printf("title logo cycle, colour mode %d: %zu bytes\n", static_cast<int>(c.mode), bytes);
    EXPECT_GT(atStart, 0u);
    EXPECT_LE(bytes, c.budget) << "colour mode " << static_cast<int>(c.mode);
    AnsiInterpreter term(xtermProfile(c.mode));
    ASSERT_NO_THROW(term.feed(h.term.output));
    EXPECT_EQ(term.firstDifference(h.console.screen(), BlinkPhase::Shown), "");
  }
}

// In a 120x40 window the first frame is one erase of it all, as in 80x25, and a logo cycle
// erases to the end of a row where that reaches only the black around the screen.
TEST(RendererBudget, TheTitleInALargerWindow) {
  constexpr int kPassesPerCycle = 26;
  constexpr std::size_t kCycleBudget = 1852;  // the exact floor at the offset of 120x40 is 1848
  const auto title = [&](TerminalSize window) {
    Harness h;
    h.term.resize(window.cols, window.rows);
    const Duration pass = pauseDuration(20);
    std::size_t first = 0, atStart = 0, atEnd = 0;
    h.term.at(pass / 2, [&] { first = h.term.output.size(); });
    h.term.at(pass * kPassesPerCycle + pass / 2, [&] { atStart = h.term.output.size(); });
    h.term.at(pass * (2 * kPassesPerCycle) + pass / 2, [&] { atEnd = h.term.output.size(); });
    h.term.horizon = pass * (2 * kPassesPerCycle + 2);
    h.run({SceneId::Title});
    AnsiInterpreter term(xtermProfile(), window);
    EXPECT_NO_THROW(term.feed(h.term.output));
    EXPECT_EQ(term.firstDifference(h.console.screen(), BlinkPhase::Shown, *placeScreen(window, false)), "");
    return std::pair(first, atEnd - atStart);
  };
  const auto [first80x25, cycle80x25] = title({80, 25});
  const auto [first120x40, cycle120x40] = title({120, 40});
  std::printf("first frame 80x25 / 120x40: %zu / %zu bytes; logo cycle 120x40: %zu bytes\n", first80x25, first120x40,
              cycle120x40);
  EXPECT_GT(first80x25, 0u);
  EXPECT_LE(first120x40 * 10, first80x25 * 11) << "at most 10 % above the first frame in 80x25";
  EXPECT_LE(cycle120x40, kCycleBudget);
  EXPECT_LE(cycle80x25, cycle120x40);
}

TEST(RendererBudget, OneDissolveOverAFullScreen) {
  constexpr std::size_t kDissolveBudget = 8774;
  Harness h;
  Console& c = h.console;
  // Every row in colours of its own, so every cell the dissolve reaches changes.
  for (int r = 1; r <= kRows; ++r) {
    c.setColor(1 + r % 15, r % 8);
    c.locate(r, 1);
    c.put(std::string(r == kRows ? kCols - 1 : kCols, static_cast<char>('A' + r % 26)));
  }
  c.present();
  const std::size_t before = h.term.output.size();
  dissolve(c);
  c.present();
  const std::size_t bytes = h.term.output.size() - before;
  RecordProperty("dissolve_bytes", std::to_string(bytes));
  std::printf("dissolve: %zu bytes\n", bytes);
  EXPECT_LE(bytes, kDissolveBudget);
  AnsiInterpreter term(xtermProfile());
  ASSERT_NO_THROW(term.feed(h.term.output));
  EXPECT_EQ(term.firstDifference(c.screen(), BlinkPhase::Shown), "");
}

// ---- One encoder counts and sends ----

// A row's planned price is the bytes its sweep sends, whatever the row, the terminal state and
// the window: its coordinates reach three, four and five digits.
TEST(RowSweep, ThePlannedPriceIsWhatTheSweepSends) {
  const TerminalSize kWindows[] = {{80, 25}, {2078, 2003}, {65535, 65535}};
  for (const TerminalSize window : kWindows) {
    const ScreenPlacement placement = *placeScreen(window, false);
    for (const Terminal& t : kTerminals) {
      SCOPED_TRACE(std::string(t.name) + " in " + std::to_string(window.cols) + "x" + std::to_string(window.rows));
      for (unsigned seed = 1; seed <= 20; ++seed) {
        Rig rig(t.profile);
        RandomEdits edits(seed);
        edits.batch(rig.screen);
        rig.present();  // a known terminal state: pen and cursor wherever that left them
        edits.batch(rig.screen);
        Encoder state(t.profile, nullptr);
        state.setPlacement(placement);
        state.setPen({edits.pick(16), edits.pick(8), edits.pick(2) == 0}, PenSpelling::Reset);
        state.step(Step::Cup, 1 + edits.pick(kRows), 1 + edits.pick(kCols));
        for (int r = 1; r <= kRows; ++r) {
          RowChange change;
          change.row = r;
          for (int c = 1; c <= kCols; ++c) {
            change.want[static_cast<std::size_t>(c - 1)] = lookOf(rig.screen.at(r, c), BlinkPhase::Shown);
            change.changed[static_cast<std::size_t>(c - 1)] = edits.pick(3) == 0;
          }
          if (change.changed.none()) continue;
          const Sweep sweep = planSweep(state, change);
          std::string out;
          Encoder sending = state;
          sending.sendTo(&out);
          const int before = sending.bytes();
          sendSweep(sending, sweep, change);
          EXPECT_EQ(static_cast<int>(out.size()), sweep.price) << "row " << r;
          EXPECT_EQ(sending.bytes() - before, sweep.price);
        }
      }
    }
  }
}

}  // namespace
}  // namespace ruk::test

/*
 * Fills a Screen with text and colours, turns it into console cells for a blink phase and row
 * count, and compares glyphs, attributes, changed spans and the cursor's final row with worked-out
 * values. Screen positions count from 1, while frame indices and span numbers count from 0. The
 * span test compares two frames, so it takes the blank one before it draws.
 */
#include "platform/windows/console_cells.hpp"

#include <gtest/gtest.h>

namespace ruk {
namespace {

TEST(ConsoleCells, GlyphAndVgaNumberedColours) {
  Screen screen;
  screen.setColor(4, 1);  // red on blue
  screen.locate(1, 1);
  screen.put("A\x01\xdb\x84");
  const ConsoleFrame frame = consoleFrame(screen, BlinkPhase::Shown, kRows);
  // The background is in the high four bits and the foreground in the low four: 1 and 4 give 0x14.
  EXPECT_EQ(frame[0], (ConsoleCell{u'A', 0x14}));
  EXPECT_EQ(frame[1].glyph, u'\u263a');
  EXPECT_EQ(frame[3].glyph, u'\u00e4');
  // A full block in a dark colour is its background, as in the renderer.
  EXPECT_EQ(frame[2], (ConsoleCell{u' ', 0x40}));
  screen.setColor(14, 1);
  screen.put("\xdb");
  // Bright colour 14 keeps its block glyph, and the covered background becomes 0, unlike dark
  // colour 4 above, which became a blank on background 4.
  EXPECT_EQ(consoleFrame(screen, BlinkPhase::Shown, kRows)[4], (ConsoleCell{u'\u2588', 0x0E}));
}

TEST(ConsoleCells, BlinkIsDrawnByTheGameAndStandsShownAtTheEnd) {
  Screen screen;
  screen.setColor(16 + 14, 1);  // blinking yellow on blue
  screen.locate(3, 1);
  screen.put("X");
  const Cell& cell = screen.at(3, 1);
  EXPECT_EQ(consoleCell(cell, BlinkPhase::Shown), (ConsoleCell{u'X', 0x1E}));
  // Hiding blanks the glyph but must keep the blue background.
  EXPECT_EQ(consoleCell(cell, BlinkPhase::Hidden).attributes >> 4, 1);
  EXPECT_EQ(consoleCell(cell, BlinkPhase::Hidden).glyph, u' ');
  EXPECT_EQ(consoleCell(cell, BlinkPhase::ByTerminal), consoleCell(cell, BlinkPhase::Shown));
}

TEST(ConsoleCells, OnlyChangedSpansAreDrawnAndOnlyTheRowsThatFit) {
  Screen screen;
  const ConsoleFrame before = consoleFrame(screen, BlinkPhase::Shown, kRows);
  screen.locate(4, 6);
  screen.put("a");
  screen.locate(4, 71);
  screen.put("b");
  screen.locate(25, 1);
  screen.put("c");
  // One span per row runs from its first to its last changed cell, both included: columns 6 and 71
  // give 5 to 70.
  EXPECT_EQ(changedSpans(before, consoleFrame(screen, BlinkPhase::Shown, kRows), kRows),
            (std::vector<RowSpan>{{3, 5, 70}, {24, 0, 0}}));
  // A window of 24 rows leaves row 25 out.
  EXPECT_EQ(changedSpans(before, consoleFrame(screen, BlinkPhase::Shown, 24), 24), (std::vector<RowSpan>{{3, 5, 70}}));
}

TEST(ConsoleCells, TheColourTableHoldsTheVgaColours) {
  const auto table = vgaColorTable();  // 0x00BBGGRR
  EXPECT_EQ(table[0], 0x000000u);
  EXPECT_EQ(table[1], 0xAA0000u);  // blue
  EXPECT_EQ(table[4], 0x0000AAu);  // red
  EXPECT_EQ(table[6], 0x0055AAu);  // brown
  EXPECT_EQ(table[15], 0xFFFFFFu);
}

TEST(ConsoleCells, TheCursorEndsBelowTheLastRowThatShowsAnything) {
  Screen screen;
  EXPECT_EQ(rowBelowLastShown(consoleFrame(screen, BlinkPhase::Shown, kRows), kRows), 0);
  screen.locate(10, 1);
  screen.put("x");
  EXPECT_EQ(rowBelowLastShown(consoleFrame(screen, BlinkPhase::Shown, kRows), kRows), 10);
  screen.setColor(7, 1);
  screen.locate(12, 80);
  screen.put(" ");  // a blank on blue shows
  EXPECT_EQ(rowBelowLastShown(consoleFrame(screen, BlinkPhase::Shown, kRows), kRows), 12);
}

}  // namespace
}  // namespace ruk

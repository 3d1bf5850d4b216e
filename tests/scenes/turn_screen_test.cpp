// The turn screen: what it draws from the match state, and which keys it acts on.
#include <gtest/gtest.h>

#include <string>

#include "base/cp437.hpp"
#include "game/board.hpp"
#include "scenes/scenes.hpp"
#include "support/harness.hpp"

namespace ruk::test {
namespace {


void newMatch(Game& game, std::string p1, std::string p2) {
  game.match.player1Name = std::move(p1);
  game.match.player2Name = std::move(p2);
  game.match.currentPlayer = 1;
  game.match.blocks.fill(kStanding);
}

// The screen as it stands when the wait loop starts (the script is used up there).
void drawOnly(Harness& h) {
  h.term.horizon = 1s;
  ASSERT_FALSE(h.runOne({SceneId::ShowTurn}).has_value());
}

TEST(ShowTurn, DrawsStatusBarPyramidMarkersAndPrompt) {
  Harness h;
  newMatch(h.game, "Anna", "Pekka");
  h.game.match.currentPlayer = 2;
  drawOnly(h);
  EXPECT_EQ(h.game.match.currentName, "Pekka");

  EXPECT_EQ(h.row(1), "RUK - Vettola Studios productions 1998 - VUOROSSA : Pekka");
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(h.cell(1, c).bg, 4) << c;
  EXPECT_EQ(h.cell(1, 80).bg, 0) << "column 80 stays black";
  EXPECT_EQ(h.cell(1, 1).fg, 11);
  EXPECT_EQ(h.cell(1, 3).fg, 11);
  EXPECT_EQ(h.cell(1, 4).fg, 14);
  EXPECT_EQ(h.cell(1, 52).fg, 14);
  EXPECT_EQ(h.cell(1, 53).fg, 10);
  EXPECT_EQ(h.cell(1, 57).fg, 10);

  const struct {
    int row;
    std::string line;
  } board[] = {
      {6, "                        1 ──>        █"},
      {8, "                        2 ──>      █   █"},
      {10, "                        3 ──>    █   █   █"},
      {12, "                        4 ──>  █   █   █   █"},
      {14, "                        5 ──>█   █   █   █   █"},
      {15, "                         Valitse rivi, PEKKA..."},
      {16, ""},
  };
  for (const auto& b : board) EXPECT_EQ(h.row(b.row), b.line) << "row " << b.row;
  EXPECT_EQ(h.cell(14, 30).fg, 13);
  EXPECT_EQ(h.cell(14, 30).bg, 0);
  EXPECT_EQ(h.cell(6, 25).fg, 9);
  EXPECT_EQ(h.cell(15, 26).fg, 14);
}

TEST(ShowTurn, DrawsOnlyStandingCells) {
  Harness h;
  newMatch(h.game, "Anna", "Pekka");
  for (int cell : {1, 3, 6, 9, 10, 13, 14, 15}) h.game.match.blocks[cell - 1] = 0;
  drawOnly(h);
  EXPECT_EQ(h.text(6, 38, 1), " ");
  EXPECT_EQ(h.text(8, 36, 5), "█    ");
  EXPECT_EQ(h.text(10, 34, 9), "█   █    ");
  EXPECT_EQ(h.text(12, 32, 13), "█   █        ");
  EXPECT_EQ(h.text(14, 30, 17), "█   █            ");
}

TEST(ShowTurn, EmptyPyramidGoesToVictoryWithoutDrawing) {
  Harness h;
  newMatch(h.game, "Anna", "Pekka");
  h.game.match.blocks.fill(0);
  h.game.match.currentName = "Anna";  // took the last block
  h.game.match.currentPlayer = 2;
  h.console.locate(3, 3);
  h.console.put("kept");
  EXPECT_EQ(h.runOne({SceneId::ShowTurn}), Scene{SceneId::Victory});
  EXPECT_EQ(h.game.match.currentName, "Anna");
  EXPECT_EQ(h.row(3), "  kept");
}

TEST(ShowTurn, ActsOnRowKeysAndEscOnly) {
  const struct {
    std::vector<std::string> keys;
    Scene next;
    Duration gap = 200ms;
  } cases[] = {
      {{"1"}, {SceneId::TakeFromRow, 1}},
      {{"5"}, {SceneId::TakeFromRow, 5}},
      {{"0", "6", "9", "a", "\r", "\x1b[A", "\x1b[B", "y", "3"}, {SceneId::TakeFromRow, 3}},
      {{"\x1b"}, {SceneId::Menu}},
      {{"\x1b", "3"}, {SceneId::Menu}, 50ms},  // both come during one rest: the Esc is still a key
  };
  for (const auto& c : cases) {
    Harness h;
    newMatch(h.game, "Anna", "Pekka");
    h.term.keys(c.keys, c.gap);
    EXPECT_EQ(h.runOne({SceneId::ShowTurn}), std::optional<Scene>(c.next)) << c.keys.front();
    EXPECT_EQ(h.game.match.blocks[14], kStanding) << "the turn screen changes no cell";
  }
}

// Each ignored key costs one pass of the turn's logo, which runs on from the frame it found;
// the row key is acted on at once.
TEST(ShowTurn, IgnoredKeysCostOnePassEachOfTheCycleItCarriesOn) {
  Harness h;
  newMatch(h.game, "Anna", "Pekka");
  h.game.logo = {4, 1, {}};
  h.term.keys({"0", "a", "\x1b[A", "3"});
  EXPECT_EQ(h.runOne({SceneId::ShowTurn}), std::optional<Scene>({SceneId::TakeFromRow, 3}));
  EXPECT_EQ(h.clock.now(), pauseDuration(20) * 3);
  EXPECT_EQ(h.game.logo.animFrame, 7) << "frames 4, 5 and 6 drawn, not restarted";
  EXPECT_EQ(h.cell(17, 30).fg, 8) << "frame 6 on logo row 1";
  EXPECT_EQ(h.cell(19, 30).fg, 15);
  EXPECT_EQ(h.text(21, 28, 13), "  PRODUCTIONS");
  EXPECT_EQ(h.cell(21, 30).fg, 8);
}

// A name longer than the 28 columns behind the status text starts on row 2 for both outputs.
TEST(ShowTurn, LongNameWrapsToRowTwo) {
  const std::string fits(28, 'x');
  const std::string tooLong = "Aleksanteri Kustaa Wilhelmi I";  // 29 characters
  {
    Harness h;
    newMatch(h.game, fits, "B");
    drawOnly(h);
    EXPECT_EQ(h.text(1, 53, 28), fits);
    EXPECT_EQ(h.cell(1, 80).fg, 10);
    EXPECT_EQ(h.cell(1, 80).bg, 4);
    EXPECT_EQ(h.row(2), "");
  }
  Harness h;
  newMatch(h.game, tooLong, "B");
  drawOnly(h);
  EXPECT_EQ(h.row(1), "RUK - Vettola Studios productions 1998 - VUOROSSA :");
  for (int c = 53; c <= 79; ++c) EXPECT_EQ(h.cell(1, c).bg, 4) << "the bar stays red, blank";
  EXPECT_EQ(h.cell(1, 80).bg, 0);
  EXPECT_EQ(h.row(2), tooLong);
  for (int c = 1; c <= 29; ++c) {
    EXPECT_EQ(h.cell(2, c).fg, 10) << c;
    EXPECT_EQ(h.cell(2, c).bg, 4) << c;
  }
  EXPECT_EQ(h.cell(2, 30).bg, 0);
  EXPECT_EQ(h.row(15), "                         Valitse rivi, ALEKSANTERI KUSTAA WILHELMI I...");
}

// A name is data: escape and control bytes land in the cells and reach the terminal as glyphs.
TEST(ShowTurn, ControlBytesInANameAreGlyphs) {
  Harness h;
  const std::string name = "\x1b[2J\x07\x01x";
  newMatch(h.game, name, "B");
  drawOnly(h);
  EXPECT_EQ(h.console.screen().rowText(1).substr(52, 8), name + " ");
  EXPECT_EQ(h.console.screen().rowText(15).substr(39, 6), "\x1b[2J\x07\x01");
  EXPECT_EQ(h.text(15, 46, 4), "X...");
  for (const char* glyph : {"←", "•", "☺"}) EXPECT_NE(h.term.output.find(glyph), std::string::npos) << glyph;
  EXPECT_EQ(h.term.output.find('\x07'), std::string::npos);
  EXPECT_EQ(h.term.output.find('\x01'), std::string::npos);
  EXPECT_EQ(h.term.output.find("\x1b[2J\x07"), std::string::npos);
}

}  // namespace
}  // namespace ruk::test

// The take dialogs: every row and count of standing blocks, the question asked, the keys
// accepted and the cells each answer clears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board.hpp"
#include "scenes/scenes.hpp"
#include "support/harness.hpp"

namespace ruk::test {
namespace {

// Wraps the scene in an optional so that it compares directly with what runOne returns, where an
// empty optional means the scene was still waiting for a key.
std::optional<Scene> next(SceneId id, int row = 0) { return Scene{id, row}; }

// Row 1 alone asks with "varmasti"; the last block of any other row gets kConfirm.
const std::string kConfirmRow1 = "Haluatko varmasti ottaa tämän pois? [Y/N]";
const std::string kConfirm = "Haluatko ottaa tämän pois? [Y/N]";
const std::string kCount2 = "Montako tältä riviltä otetaan pois? [1/2]";
const std::string kCount3 = "Montako tältä riviltä otetaan pois? [1-3]";
const std::string kCount4 = "Montako tältä riviltä otetaan pois? [1-4]";
const std::string kCount5 = "Montako tältä riviltä otetaan pois? [1-5]";

// Cells are numbered from 1 across the whole pyramid, so cell n is blocks[n - 1].
struct Answer {
  std::string key;
  std::vector<int> cleared;
};

// One position of one row. screenRow is 4 + 2 * row and firstColumn is 40 - 2 * row, so row 3
// starts at (10, 34).
struct Dialog {
  int row;
  int screenRow, firstColumn;
  // Runs without gaps from the row's first cell, because takes come off the right end; the
  // highlight check relies on this.
  std::vector<int> standing;
  std::string question;
  std::vector<Answer> answers;
};

// All 15 positions reachable by taking from the right. A count of k clears the k rightmost
// standing blocks: "2" on 7, 8, 9 clears 8 and 9. Single blocks list only "y"; the "n" answer has
// its own test.
const Dialog kDialogs[] = {
    {1, 6, 38, {1}, kConfirmRow1, {{"y", {1}}}},
    {2, 8, 36, {2, 3}, kCount2, {{"1", {3}}, {"2", {2, 3}}}},
    {2, 8, 36, {2}, kConfirm, {{"y", {2}}}},
    {3, 10, 34, {4, 5, 6}, kCount3, {{"1", {6}}, {"2", {5, 6}}, {"3", {4, 5, 6}}}},
    {3, 10, 34, {4, 5}, kCount2, {{"1", {5}}, {"2", {4, 5}}}},
    {3, 10, 34, {4}, kConfirm, {{"y", {4}}}},
    {4, 12, 32, {7, 8, 9, 10}, kCount4, {{"1", {10}}, {"2", {9, 10}}, {"3", {8, 9, 10}}, {"4", {7, 8, 9, 10}}}},
    {4, 12, 32, {7, 8, 9}, kCount3, {{"1", {9}}, {"2", {8, 9}}, {"3", {7, 8, 9}}}},
    {4, 12, 32, {7, 8}, kCount2, {{"1", {8}}, {"2", {7, 8}}}},
    {4, 12, 32, {7}, kConfirm, {{"y", {7}}}},
    {5, 14, 30, {11, 12, 13, 14, 15}, kCount5,
     {{"1", {15}}, {"2", {14, 15}}, {"3", {13, 14, 15}}, {"4", {12, 13, 14, 15}}, {"5", {11, 12, 13, 14, 15}}}},
    {5, 14, 30, {11, 12, 13, 14}, kCount4, {{"1", {14}}, {"2", {13, 14}}, {"3", {12, 13, 14}}, {"4", {11, 12, 13, 14}}}},
    {5, 14, 30, {11, 12, 13}, kCount3, {{"1", {13}}, {"2", {12, 13}}, {"3", {11, 12, 13}}}},
    {5, 14, 30, {11, 12}, kCount2, {{"1", {12}}, {"2", {11, 12}}}},
    {5, 14, 30, {11}, kConfirm, {{"y", {11}}}},
};

// Every cell of the row outside `standing` taken; the other rows full.
std::array<int, 15> position(const Dialog& d) {
  std::array<int, 15> blocks;
  blocks.fill(kStanding);
  // The rows above hold row * (row - 1) / 2 cells: for row 4 that is 6, so its cells are 7 to 10.
  const int first = d.row * (d.row - 1) / 2 + 1;
  for (int cell = first; cell < first + d.row; ++cell) blocks[cell - 1] = 0;
  for (int cell : d.standing) blocks[cell - 1] = kStanding;
  return blocks;
}

// Keys that must not answer: capitals, Enter, Esc, digits above the count, and "n" where only
// counts are asked.
std::vector<std::string> ignoredKeys(const Dialog& d) {
  std::vector<std::string> keys = {"Y", "N", "\r", "\x1b", "0", "\x1b[A", std::to_string(d.standing.size() + 1)};
  // With one block left, "n" and "y" are real answers and would end the dialog early, so they join
  // the list only for count questions.
  if (d.standing.size() > 1) keys.push_back("n");
  if (d.standing.size() > 1) keys.push_back("y");
  return keys;
}

TEST(TakeFromRow, EveryDialogAsksItsQuestionAndTakesFromTheRight) {
  for (const Dialog& d : kDialogs) {
    for (const Answer& a : d.answers) {
      SCOPED_TRACE("row " + std::to_string(d.row) + " standing " + std::to_string(d.standing.size()) + " key " + a.key);
      Harness h;
      h.game.match.blocks = position(d);
      h.game.match.currentPlayer = 1;
      std::vector<std::string> keys = ignoredKeys(d);
      // The real answer comes last, so the dialog must sit through every ignored key before it.
      keys.push_back(a.key);
      h.term.keys(keys, 100ms);

      EXPECT_EQ(h.runOne({SceneId::TakeFromRow, d.row}), next(SceneId::SwitchTurn));

      EXPECT_EQ(h.row(16), std::string(19, ' ') + d.question);
      EXPECT_EQ(h.cell(16, 20).fg, 12);
      EXPECT_EQ(h.cell(16, 20).bg, 0);
      // The standing blocks again, blinking light magenta, and nothing over the taken cells.
      std::string highlight = "█";
      // Blocks stand four columns apart, so three of them span 4 * 3 - 3 = 9 columns.
      for (std::size_t i = 1; i < d.standing.size(); ++i) highlight += "   █";
      const int standing = static_cast<int>(d.standing.size());
      const int drawn = 4 * standing - 3;
      // Read after the answer, yet the blocks just taken are still expected here: the take changes
      // match.blocks, not the picture. For row 5 with three standing, 9 drawn columns and 8 blanks
      // fill the 17.
      EXPECT_EQ(h.text(d.screenRow, d.firstColumn, 4 * d.row - 3),
                highlight + std::string(static_cast<std::size_t>(4 * (d.row - standing)), ' '));
      for (int c = d.firstColumn; c < d.firstColumn + drawn; ++c) EXPECT_EQ(h.cell(d.screenRow, c).fg, 29) << c;
      // The column right after the last block catches a highlight drawn too wide, which the text
      // alone would miss if it were a space.
      EXPECT_NE(h.cell(d.screenRow, d.firstColumn + drawn).fg, 29);
      EXPECT_EQ(h.game.logo.animFrame, 1) << "the logo stands still while the dialog waits";
      std::array<int, 15> expected = position(d);
      for (int cell : a.cleared) expected[cell - 1] = 0;
      EXPECT_EQ(h.game.match.blocks, expected);
      EXPECT_EQ(h.game.match.currentPlayer, 1) << "the switch passes the turn, not the dialog";
    }
  }
}

TEST(TakeFromRow, DeclinedConfirmationKeepsEverything) {
  for (const Dialog& d : kDialogs) {
    if (d.standing.size() != 1) continue;
    Harness h;
    h.game.match.blocks = position(d);
    // Player 2, so that neither a switch nor a reset to player 1 could pass unnoticed.
    h.game.match.currentPlayer = 2;
    // The capitals come first: an accepted "Y" would take the block and lead to SwitchTurn.
    h.term.keys({"N", "Y", "n"}, 100ms);
    EXPECT_EQ(h.runOne({SceneId::TakeFromRow, d.row}), next(SceneId::ShowTurn)) << d.row;
    EXPECT_EQ(h.game.match.blocks, position(d));
    EXPECT_EQ(h.game.match.currentPlayer, 2);
  }
}

TEST(TakeFromRow, CountQuestionCannotBeLeft) {
  Harness h;
  h.game.match.blocks.fill(kStanding);
  // "6" is one above the full row's count. No key here answers, so the script runs out with the
  // dialog still open.
  h.term.keys({"\x1b", "n", "6", "\r"}, 100ms);
  EXPECT_FALSE(h.runOne({SceneId::TakeFromRow, 5}).has_value()) << "still waiting for a count";
  EXPECT_EQ(h.game.match.blocks[14], kStanding);
}

// No keys are scripted, so the scene has to return to the same player's turn by itself. Besides
// empty rows, this covers a row whose first cell is gone (only 8 in row 4) and one with a gap (11
// and 13 in row 5).
TEST(TakeFromRow, RowWithoutATakeOffersNoDialog) {
  const struct {
    int row;
    std::vector<int> standing;  // in that row; the rest of the pyramid stands
  } cases[] = {{1, {}}, {3, {}}, {4, {8}}, {5, {11, 13}}};
  for (const auto& c : cases) {
    Harness h;
    h.game.match.blocks.fill(kStanding);
    const int first = c.row * (c.row - 1) / 2 + 1;
    for (int cell = first; cell < first + c.row; ++cell) h.game.match.blocks[cell - 1] = 0;
    for (int cell : c.standing) h.game.match.blocks[cell - 1] = kStanding;
    const auto before = h.game.match.blocks;
    EXPECT_EQ(h.runOne({SceneId::TakeFromRow, c.row}), next(SceneId::ShowTurn)) << c.row;
    EXPECT_EQ(h.game.match.blocks, before);
    EXPECT_EQ(h.row(16), "") << "no question";
  }
}

// Both switches run on one harness, so the second starts from the first one's result and must lead
// back to player 1.
TEST(SwitchTurn, TogglesThePlayer) {
  Harness h;
  h.game.match.currentPlayer = 1;
  EXPECT_EQ(h.runOne({SceneId::SwitchTurn}), next(SceneId::ShowTurn));
  EXPECT_EQ(h.game.match.currentPlayer, 2);
  EXPECT_EQ(h.runOne({SceneId::SwitchTurn}), next(SceneId::ShowTurn));
  EXPECT_EQ(h.game.match.currentPlayer, 1);
}

}  // namespace
}  // namespace ruk::test

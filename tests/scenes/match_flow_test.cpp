// Turns through the real scene loop: a declined take keeps the player, a take passes the turn,
// and the empty pyramid hands the loser's name to the victory screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board.hpp"
#include "scenes/scenes.hpp"
#include "support/harness.hpp"

namespace ruk::test {
namespace {

TEST(MatchFlow, DeclineKeepsThePlayerAndTheLastTakeEndsTheMatch) {
  Harness h;
  MatchState& m = h.game.match;
  m.player1Name = "Anna";
  m.player2Name = "Pekka";
  m.currentPlayer = 1;
  m.blocks.fill(0);
  m.blocks[1] = m.blocks[2] = kStanding;  // row 2 full, nothing else

  h.term.keys({"2"}, 1s);
  h.term.at(1500ms, [&] {
    EXPECT_EQ(h.row(16), "                   Montako tältä riviltä otetaan pois? [1/2]");
    EXPECT_EQ(h.cell(8, 40).fg, 29);
    EXPECT_EQ(h.row(1), "RUK - Vettola Studios productions 1998 - VUOROSSA : Anna") << "asked over the turn screen";
    EXPECT_EQ(h.row(15), "                         Valitse rivi, ANNA...");
    EXPECT_EQ(h.text(20, 28, 15), "VETTOLA STUDIOS");
  });
  h.term.keys({"1"}, 500ms);        // Anna takes one of two
  h.term.keys({"2", "n"}, 1s);      // Pekka declines the last one...
  h.term.at(4500ms, [&] {
    EXPECT_EQ(m.currentPlayer, 2);
    EXPECT_EQ(h.row(1), "RUK - Vettola Studios productions 1998 - VUOROSSA : Pekka");
    EXPECT_EQ(h.row(16), "") << "a fresh turn screen, no old question";
    EXPECT_EQ(h.text(8, 36, 5), "█    ");
    EXPECT_EQ(h.text(20, 28, 15), "VETTOLA STUDIOS") << "the turn instance of the logo runs below";
  });
  h.term.keys({"2", "y"}, 1s);      // ...and then takes it, so Pekka loses
  h.term.horizon = 30s;

  EXPECT_EQ(h.run({SceneId::ShowTurn}), -1);
  EXPECT_EQ(m.currentPlayer, 1) << "switched after the last take";
  EXPECT_EQ(m.currentName, "Pekka") << "the loser, untouched by the end test";
  EXPECT_EQ(h.text(12, 10, 42), "Wow, ANNA! You've beaten PEKKA in  R U K !");
}

// Esc leaves a match half played; the next match from the menu starts afresh.
TEST(MatchFlow, ANewMatchAfterAnAbandonedOneStartsWithPlayerOneAndAFullPyramid) {
  Harness h;
  const auto setup = [](const char* first, const char* second) {
    return std::vector<std::string>{" ", first, " ", second, " ", " ", " "};
  };
  std::vector<std::string> keys = {"\r"};  // menu entry 1
  for (const std::string& k : setup("Anna\r", "Pekka\r")) keys.push_back(k);
  const Duration abandonAt = 1s * (keys.size() + 3);  // key i comes at i + 1 seconds
  keys.insert(keys.end(), {"5", "2", "\x1b", "\r"});  // Anna takes two; Pekka abandons; entry 1 again
  for (const std::string& k : setup("Ville\r", "Kalle\r")) keys.push_back(k);
  h.term.keys(keys, 1s);
  h.term.at(abandonAt - 500ms, [&] {
    EXPECT_EQ(h.game.match.currentPlayer, 2) << "Pekka to move when he leaves";
    EXPECT_EQ(h.game.match.blocks[14], 0);
  });
  h.term.horizon = 1s * keys.size() + 10s;

  EXPECT_EQ(h.run({SceneId::Menu}), -1);
  const MatchState& m = h.game.match;
  EXPECT_EQ(m.currentPlayer, 1);
  EXPECT_EQ(m.currentName, "Ville");
  EXPECT_EQ(h.row(1), "RUK - Vettola Studios productions 1998 - VUOROSSA : Ville");
  for (int cell : m.blocks) EXPECT_EQ(cell, kStanding);
  EXPECT_EQ(h.text(14, 30, 17), "█   █   █   █   █");
}

}  // namespace
}  // namespace ruk::test

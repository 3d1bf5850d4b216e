// The computer as player 2 through the real scenes: its name typed at the prompt, its turns
// pressed on the turn screen and in the take dialog at a person's pace, the player's Esc, and
// a whole match from the menu to the winners list.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "game/board.hpp"
#include "game/computer.hpp"
#include "game/computer_player.hpp"
#include "scenes/scene_checks.hpp"
#include "scenes/scenes.hpp"
#include "support/harness.hpp"
#include "support/winners_dir.hpp"

namespace ruk::test {
namespace {

// The computer's turn on rows of these counts, Anna against it.
void computersTurn(Harness& h, const RowCounts& rows, Opponent opponent = Opponent::Computer) {
  h.game.opponent = opponent;
  MatchState& m = h.game.match;
  m.player1Name = "Anna";
  m.player2Name = "KONE";
  m.currentPlayer = 2;
  m.blocks.fill(kTaken);
  for (int r = 1; r <= kPyramidRows; ++r) {
    for (int i = 1; i <= rows[r - 1]; ++i) m.blocks[cellIndex(r, i)] = kStanding;
  }
}

TEST(ComputerOpponent, ItsNameIsTypedKeyByKeyAndThePlayersKeysDoNothingMeanwhile) {
  Harness h;
  h.game.opponent = Opponent::Computer;
  h.term.typeAt(2s, " ");       // the greeting, after the dissolve
  h.term.typeAt(4s, "Anna\r");  // after the second dissolve
  h.term.typeAt(5s, " ");       // the remark: the second prompt follows at once
  checkAt(h, 5500ms, [&] {
    EXPECT_TRUE(textAt(h, 5, 10, "Pelaaja 2, kirjoita nimesi:", 4));
    EXPECT_EQ(h.text(5, 39, 4), "    ") << "it reads the prompt first";
  });
  checkAt(h, 5900ms, [&] {
    EXPECT_TRUE(textAt(h, 5, 39, "K", 12));
    EXPECT_EQ(h.text(5, 40, 3), "   ");
  });
  h.term.typeAt(5950ms, "xx\b");  // the player's keys go nowhere
  checkAt(h, 6100ms, [&] {
    EXPECT_TRUE(textAt(h, 5, 39, "KO", 12));
    EXPECT_EQ(h.text(5, 41, 2), "  ");
  });
  checkAt(h, 6500ms, [&] {
    EXPECT_TRUE(textAt(h, 5, 39, "KONE", 12));
    EXPECT_EQ(h.row(7), "") << "Enter not yet pressed";
  });
  checkAt(h, 7s, [&] {
    EXPECT_TRUE(textAt(h, 7, 10, "Sekin on hyvä nimi!", 11));
    EXPECT_EQ(h.row(8), "") << "the remark waits for the player's key, as for a person";
  });
  checkAt(h, 9s, [&] { EXPECT_EQ(h.row(8), ""); });
  h.term.typeAt(9500ms, " ");
  checkAt(h, 10s, [&] { EXPECT_EQ(h.row(8), "THANX 4 THE NAMEZ!"); });
  h.term.horizon = 11s;

  EXPECT_FALSE(h.runOne({SceneId::StartMatch}).has_value());
  EXPECT_EQ(h.game.match.player1Name, "Anna");
  EXPECT_EQ(h.game.match.player2Name, "KONE");
}

// Rows 0, 0, 0, 0, 5: its one winning take is four of row 5, pressed as "5" and then "4".
TEST(ComputerOpponent, ItThinksWithTheLogoRunningThenPressesTheRowAndTheCount) {
  Harness h;
  computersTurn(h, {0, 0, 0, 0, 5});
  int frameEarly = 0;
  checkAt(h, 300ms, [&] {
    EXPECT_EQ(h.row(1), "RUK - Vettola Studios productions 1998 - VUOROSSA : KONE");
    EXPECT_TRUE(textAt(h, 15, 26, "Valitse rivi, KONE...", 14));
    EXPECT_EQ(h.row(16), "");
    frameEarly = h.game.logo.animFrame;
  });
  h.term.typeAt(400ms, "3");  // the player's keys do not move for it
  checkAt(h, 950ms, [&] {
    EXPECT_EQ(h.row(16), "") << "still thinking";
    EXPECT_NE(h.game.logo.animFrame, frameEarly) << "the logo animates meanwhile";
    EXPECT_EQ(h.text(17, 30, 12), std::string(kLogoText[0]));
  });
  checkAt(h, 1150ms, [&] {
    EXPECT_TRUE(textAt(h, 16, 20, "Montako tältä riviltä otetaan pois? [1-5]", 12));
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(h.cell(14, screenColumnOf(5, i)).fg, 29) << "the row blinks";
  });
  h.term.typeAt(1200ms, "1");
  checkAt(h, 1650ms, [&] {
    EXPECT_TRUE(textAt(h, 16, 20, "Montako", 12)) << "the count comes after a pause";
    EXPECT_EQ(h.game.match.currentPlayer, 2);
  });
  checkAt(h, 2s, [&] {
    EXPECT_EQ(h.row(1), "RUK - Vettola Studios productions 1998 - VUOROSSA : Anna");
    EXPECT_EQ(h.row(16), "");
  });
  h.term.horizon = 3s;

  EXPECT_EQ(h.run({SceneId::ShowTurn}), -1);
  EXPECT_EQ(rowCounts(h.game.match), (RowCounts{0, 0, 0, 0, 1})) << "four taken, as it chose";
  EXPECT_EQ(h.game.match.currentPlayer, 1);
}

TEST(ComputerOpponent, ASingleBlockIsConfirmedWithY) {
  WinnersDir dir;
  dir.write(kKnownTen);
  Harness h;
  h.game.winnersPath = dir.path();
  computersTurn(h, {0, 0, 1, 0, 0});  // lost: it must take the last block
  checkAt(h, 1150ms, [&] { EXPECT_TRUE(textAt(h, 16, 20, "Haluatko ottaa tämän pois? [Y/N]", 12)); });
  h.term.horizon = 5s;

  EXPECT_EQ(h.run({SceneId::ShowTurn}), -1);
  EXPECT_TRUE(textAt(h, 12, 10, "Wow, ANNA! You've beaten KONE in  R U K !", 14));
}

TEST(ComputerOpponent, EscDuringItsThinkAbandonsTheMatch) {
  Harness h;
  computersTurn(h, {1, 2, 3, 4, 5});
  h.term.typeAt(500ms, "\x1b");
  h.term.horizon = 4s;

  EXPECT_EQ(h.runOne({SceneId::ShowTurn}), std::optional<Scene>(Scene{SceneId::Menu}));
  EXPECT_LT(h.clock.now(), kComputerThinks) << "before it pressed its row";
  EXPECT_EQ(rowCounts(h.game.match), (RowCounts{1, 2, 3, 4, 5})) << "nothing taken";
  EXPECT_EQ(h.game.match.currentPlayer, 2);
}

TEST(ComputerOpponent, WithoutTheOptionPlayerTwosTurnWaitsForAPerson) {
  Harness h;
  computersTurn(h, {0, 0, 0, 0, 5}, Opponent::Person);
  h.term.horizon = 5s;
  EXPECT_EQ(h.runOne({SceneId::ShowTurn}), std::nullopt);
  EXPECT_EQ(rowCounts(h.game.match), (RowCounts{0, 0, 0, 0, 5}));
  EXPECT_EQ(h.row(16), "");
}

// A person who looks at the screen four times a second and answers what it shows once, playing
// player 1 by always taking one block from the first row that has one.
class Player {
 public:
  explicit Player(Harness& h) : h_(h) { h_.term.at(kLook, [this] { look(); }); }

  std::set<std::string> steps;  // what it has answered, once each
  int computerDialogs = 0;      // the computer's take dialogs seen open
  bool sawTheList = false;

 private:
  static constexpr Duration kLook = 250ms;

  void once(const std::string& step, const std::string& key) {
    if (steps.insert(step).second) h_.term.typeAt(h_.clock.now(), key);
  }

  void look() {
    const MatchState& m = h_.game.match;
    const std::string turn = h_.row(1);
    if (h_.row(11).find("Tervetuloa") != std::string::npos) once("greeting", " ");
    if (h_.row(5).find("Pelaaja 1") != std::string::npos) once("name", "Anna\r");
    if (h_.row(7).find("Se on hyvä nimi!") != std::string::npos) once("remark", " ");
    if (h_.row(7).find("Sekin on hyvä nimi!") != std::string::npos) once("second remark", " ");
    if (h_.row(8) == "THANX 4 THE NAMEZ!") once("thanks", " ");
    if (h_.row(10).find("TO THE GAME") != std::string::npos) once("card", " ");
    if (turn.ends_with(": Anna") && h_.row(16).empty()) {
      for (int r = 1; r <= kPyramidRows; ++r) {
        if (standingPattern(m, r) == 0) continue;
        h_.term.typeAt(h_.clock.now(), rowKey(r));
        break;
      }
    } else if (turn.ends_with(": Anna")) {
      h_.term.typeAt(h_.clock.now(), h_.row(16).ends_with("[Y/N]") ? "y" : "1");
    } else if (turn.ends_with(": KONE") && !h_.row(16).empty() && m.currentPlayer == 2) {
      // Each take leaves fewer blocks: one dialog a count.
      if (steps.insert("dialog at " + std::to_string(total(m))).second) ++computerDialogs;
    }
    if (h_.row(15).find("Would you like to see") != std::string::npos) once("victory", "y");
    if (h_.row(22).find("Paina Enteri") != std::string::npos) {
      sawTheList = true;
      h_.term.typeAt(h_.clock.now(), "\r");
      return;  // done: the script ends on the menu
    }
    h_.term.at(h_.clock.now() + kLook, [this] { look(); });
  }

  static int total(const MatchState& m) {
    int n = 0;
    for (const int c : rowCounts(m)) n += c;
    return n;
  }

  Harness& h_;
};

TEST(ComputerOpponent, AWholeMatchFromTheMenuToTheWinnersList) {
  WinnersDir dir;
  dir.write(kKnownTen);
  Harness h;
  h.game.winnersPath = dir.path();
  h.game.opponent = Opponent::Computer;
  h.term.type("\r");  // menu entry 1
  Player anna(h);
  h.term.horizon = 5min;

  EXPECT_EQ(h.run({SceneId::Menu}), -1);
  EXPECT_TRUE(anna.sawTheList);
  EXPECT_EQ(h.game.match.player2Name, "KONE");
  EXPECT_EQ(h.game.winnerName, "KONE") << "one block from the first row loses against it";
  EXPECT_GE(anna.computerDialogs, 3);
  std::string expected = "KONE\r\n";
  for (int k = 0; k < 9; ++k) expected += kKnownTen[k] + "\r\n";
  EXPECT_EQ(dir.read(), expected) << "recorded as any winner";
  EXPECT_NE(h.row(10).find("M E N U"), std::string::npos) << "back on the menu after Enter";
}

}  // namespace
}  // namespace ruk::test

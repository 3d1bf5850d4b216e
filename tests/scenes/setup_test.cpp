// Match setup: the name screens, the title card drawn over the dissolve's leftovers, the arrow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.hpp"
#include "game/board.hpp"
#include "scenes/scenes.hpp"
#include "support/harness.hpp"

namespace ruk::test {
namespace {

// The text at (r, c), every cell of it in `fg` on black: this scene never sets a background.
::testing::AssertionResult shows(const Harness& h, int r, int c, std::string_view utf8, int fg) {
  const int len = static_cast<int>(utf8ToCp437(utf8).size());
  if (h.text(r, c, len) != utf8) return ::testing::AssertionFailure() << "row " << r << ": " << h.row(r);
  for (int i = c; i < c + len; ++i) {
    if (h.cell(r, i).fg != fg || h.cell(r, i).bg != 0) {
      return ::testing::AssertionFailure() << "row " << r << " col " << i << " is " << int(h.cell(r, i).fg) << " on "
                                           << int(h.cell(r, i).bg);
    }
  }
  return ::testing::AssertionSuccess();
}

// The screen as the player sees it at a moment while the scene waits for the key that follows.
TEST(StartMatch, WalksThroughGreetingNamesAndTitleCard) {
  Harness h;
  std::vector<std::string> seen;
  auto note = [&](std::string what) { seen.push_back(std::move(what)); };

  h.term.at(5s, [&] {
    EXPECT_TRUE(shows(h, 11, 28, "Tervetuloa RUK-pelin pariin!", 15));
    note("greeting");
  });
  h.term.typeAt(6s, " ");
  h.term.at(9s, [&] {
    EXPECT_TRUE(shows(h, 5, 10, "Pelaaja 1, kirjoita nimesi: ", 4)) << "ends in a written space";
    EXPECT_EQ(h.row(11), "") << "the greeting is cleared";
    note("first prompt");
  });
  h.term.typeAt(10s, "anna\r");
  h.term.at(14s, [&] {
    EXPECT_TRUE(shows(h, 5, 39, "anna", 12));
    EXPECT_EQ(h.row(7), "         Se on hyvä nimi!");
    EXPECT_TRUE(shows(h, 7, 10, "Se on hyvä nimi!", 11));
    note("first remark");
  });
  h.term.typeAt(15s, " ");
  h.term.at(19s, [&] {
    EXPECT_EQ(h.row(4), "         Psst! 1:sen nimi oli ANNA!");
    EXPECT_TRUE(shows(h, 4, 10, "Psst! 1:sen nimi oli ANNA!", 15));
    EXPECT_EQ(h.row(5), "         Pelaaja 2, kirjoita nimesi:");
    EXPECT_TRUE(shows(h, 5, 10, "Pelaaja 2, kirjoita nimesi:", 4));
    EXPECT_EQ(h.cell(5, 37).fg, 11) << "no trailing space here: the clear's colour stands";
    EXPECT_EQ(h.row(7), "") << "cleared without a dissolve";
    note("second prompt");
  });
  h.term.typeAt(20s, "Pekka\r");
  h.term.at(24s, [&] {
    EXPECT_TRUE(shows(h, 5, 39, "Pekka", 12));
    EXPECT_EQ(h.row(7), "         Sekin on hyvä nimi!");
    EXPECT_TRUE(shows(h, 7, 10, "Sekin on hyvä nimi!", 11));
    EXPECT_EQ(h.row(8), "");
    note("second remark");
  });
  h.term.typeAt(25s, " ");
  h.term.at(29s, [&] {
    EXPECT_EQ(h.row(8), "THANX 4 THE NAMEZ!");
    EXPECT_TRUE(shows(h, 8, 1, "THANX 4 THE NAMEZ!", 10));
    EXPECT_EQ(h.cell(8, 19).fg, 11) << "nothing written behind the line";
    EXPECT_EQ(h.row(7), "         Sekin on hyvä nimi!");
    note("thanks");
  });
  h.term.typeAt(30s, " ");
  h.term.at(34s, [&] {
    EXPECT_TRUE(shows(h, 10, 10, "TO THE GAME OF THE GAME OF THE GAME!", 9));
    note("title card");
  });
  h.term.typeAt(35s, " ");
  h.term.typeAt(35s + pauseDuration(30) * 3, "5");  // typed while the arrow grows

  const auto next = h.runOne({SceneId::StartMatch});
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, Scene{SceneId::ShowTurn});
  EXPECT_EQ(seen, (std::vector<std::string>{"greeting", "first prompt", "first remark", "second prompt",
                                            "second remark", "thanks", "title card"}));
  EXPECT_EQ(h.clock.now(), 35s + pauseDuration(30) * 29) << "the arrow's 29 rests of p30, nothing else";
  EXPECT_EQ(h.row(10), "") << "the screen is cleared for the board";
  EXPECT_EQ(h.console.readKey(), "5") << "the arrow polls no key: it waits for the turn screen";

  const MatchState& m = h.game.match;
  EXPECT_EQ(m.player1Name, "anna") << "stored as typed";
  EXPECT_EQ(m.player2Name, "Pekka");
  EXPECT_EQ(m.currentPlayer, 1);
  for (int cell : m.blocks) EXPECT_EQ(cell, kStanding);
}

// The arrow in the middle of the rest after frame k: k shafts and the head, from column 48.
TEST(StartMatch, ArrowGrowsOneColumnPerFrameToColumn77) {
  for (int k : {1, 2, 15, 29}) {
    Harness h;
    h.term.keys({" ", "A\r", " ", "B\r", " ", " "});
    h.term.typeAt(10s, " ");
    const Duration frame = pauseDuration(30);
    int head = 0;
    std::string arrow;
    h.term.at(10s + frame * (k - 1) + frame / 2, [&] {
      for (int c = 48; c <= 80; ++c) {
        if (h.cell(10, c).ch == '>') head = c;
      }
      arrow = h.text(10, 48, k + 1);
      EXPECT_EQ(h.cell(10, 48 + k).fg, 9);
    });
    ASSERT_TRUE(h.runOne({SceneId::StartMatch}).has_value());
    std::string expected;
    for (int i = 0; i < k; ++i) expected += "─";
    EXPECT_EQ(arrow, expected + ">") << "frame " << k;
    EXPECT_EQ(head, 48 + k) << "frame " << k;
  }
}

// With the clock held still the dissolve blackens at most 128 cells, so the title card
// visibly stands on the remains of the name screen rather than on a cleared one.
TEST(StartMatch, TitleCardIsDrawnOverTheDissolvesLeftovers) {
  Harness h;
  h.clock.frozen = true;
  h.term.keys({" ", "Anna\r", " ", "Pekka\r", " ", " "});
  EXPECT_FALSE(h.runOne({SceneId::StartMatch}).has_value()) << "waits on the title card";
  EXPECT_EQ(h.text(10, 10, 36), "TO THE GAME OF THE GAME OF THE GAME!");
  int kept = 0;
  const std::string thanks = "THANX 4 THE NAMEZ!";
  for (int i = 0; i < static_cast<int>(thanks.size()); ++i) kept += h.cell(8, 1 + i).ch == thanks[i];
  EXPECT_GE(kept, 9) << h.row(8);
  int eaten = 0;  // the name screen holds no blocks: each black one is the dissolve's
  for (int r = 1; r <= 23; ++r) {
    for (int c = 1; c <= 80; ++c) eaten += h.cell(r, c).ch == 0xDB && h.cell(r, c).fg == 0;
  }
  EXPECT_GT(eaten, 50) << "the card follows a dissolve";
}

TEST(AsciiUpper, RaisesOnlyAtoZ) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"", ""},
      {"anna", "ANNA"},
      {"J\x94r\x94 ja \x84iti", "J\x94R\x94 JA \x84ITI"},  // ö and ä keep their case
      {"Ab-z{`@[", "AB-Z{`@["},
      {"\x1b\x07x", "\x1b\x07X"},
  };
  for (const auto& c : cases) EXPECT_EQ(asciiUpper(c.name), c.shown) << c.name;
}

TEST(StartMatch, EmptyNameIsPlayedAsEmpty) {
  Harness h;
  h.term.keys({" ", "\r", " "});
  EXPECT_FALSE(h.runOne({SceneId::StartMatch}).has_value());
  EXPECT_EQ(h.row(4), "         Psst! 1:sen nimi oli !");
  EXPECT_EQ(h.game.match.player1Name, "");
}

}  // namespace
}  // namespace ruk::test

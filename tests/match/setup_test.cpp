// Match setup: the name screens, the title card drawn over the dissolve's leftovers, the arrow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/scenes.hpp"
#include "support/harness.hpp"

namespace ruk::test {
namespace {

// The screen as the player sees it at a moment while the scene waits for the key that follows.
TEST(StartMatch, WalksThroughGreetingNamesAndTitleCard) {
  Harness h;
  std::vector<std::string> seen;
  auto note = [&](std::string what) { seen.push_back(std::move(what)); };

  h.term.at(5s, [&] {
    EXPECT_EQ(h.text(11, 28, 28), "Tervetuloa RUK-pelin pariin!");
    EXPECT_EQ(h.cell(11, 28).fg, 15);
    note("greeting");
  });
  h.term.typeAt(6s, " ");
  h.term.at(9s, [&] {
    EXPECT_EQ(h.text(5, 10, 28), "Pelaaja 1, kirjoita nimesi: ");
    EXPECT_EQ(h.cell(5, 10).fg, 4);
    EXPECT_EQ(h.row(11), "") << "the greeting is cleared";
    note("first prompt");
  });
  h.term.typeAt(10s, "anna\r");
  h.term.at(14s, [&] {
    EXPECT_EQ(h.text(5, 39, 4), "anna");
    EXPECT_EQ(h.cell(5, 39).fg, 12);
    EXPECT_EQ(h.row(7), "         Se on hyvä nimi!");
    EXPECT_EQ(h.cell(7, 10).fg, 11);
    note("first remark");
  });
  h.term.typeAt(15s, " ");
  h.term.at(19s, [&] {
    EXPECT_EQ(h.row(4), "         Psst! 1:sen nimi oli ANNA!");
    EXPECT_EQ(h.cell(4, 10).fg, 15);
    EXPECT_EQ(h.row(5), "         Pelaaja 2, kirjoita nimesi:");
    EXPECT_EQ(h.row(7), "") << "cleared without a dissolve";
    note("second prompt");
  });
  h.term.typeAt(20s, "Pekka\r");
  h.term.at(24s, [&] {
    EXPECT_EQ(h.row(7), "         Sekin on hyvä nimi!");
    EXPECT_EQ(h.row(8), "");
    note("second remark");
  });
  h.term.typeAt(25s, " ");
  h.term.at(29s, [&] {
    EXPECT_EQ(h.row(8), "THANX 4 THE NAMEZ!");
    EXPECT_EQ(h.cell(8, 1).fg, 10);
    EXPECT_EQ(h.row(7), "         Sekin on hyvä nimi!");
    note("thanks");
  });
  h.term.typeAt(30s, " ");
  h.term.at(34s, [&] {
    EXPECT_EQ(h.text(10, 10, 36), "TO THE GAME OF THE GAME OF THE GAME!");
    EXPECT_EQ(h.cell(10, 10).fg, 9);
    note("title card");
  });
  h.term.typeAt(35s, " ");

  const auto next = h.runOne({SceneId::StartMatch});
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, Scene{SceneId::ShowTurn});
  EXPECT_EQ(seen, (std::vector<std::string>{"greeting", "first prompt", "first remark", "second prompt",
                                            "second remark", "thanks", "title card"}));
  EXPECT_EQ(h.clock.now(), 35s + pauseDuration(30) * 29) << "the arrow's 29 rests of p30, nothing else";
  EXPECT_EQ(h.row(10), "") << "the screen is cleared for the board";

  const MatchState& m = h.game.match;
  EXPECT_EQ(m.player1Name, "anna") << "stored as typed";
  EXPECT_EQ(m.player2Name, "Pekka");
  EXPECT_EQ(m.currentPlayer, 1);
  for (int cell : m.blocks) EXPECT_EQ(cell, 33);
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

#include <algorithm>
#include <string>

#include "scenes/scene_checks.hpp"
#include "scenes/scenes.hpp"

namespace ruk::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kEntryText[5] = {"   ALOITA PELI", "      IDEA", "MUITA VeK:N PELEJÄ", "10 VIIME VOITTAJAA",
                                       "     LOPETA"};

// The menu text under the logo, entry `highlighted` in colour 12 and the others in 4.
::testing::AssertionResult menuShows(const Harness& h, int highlighted) {
  if (auto r = textAt(h, 9, 25, "        R U K", 14); !r) return r;
  if (auto r = textAt(h, 10, 25, "       M E N U", 12); !r) return r;
  for (int entry = 1; entry <= 5; ++entry) {
    if (auto r = textAt(h, 11 + entry, 27, kEntryText[entry - 1], entry == highlighted ? 12 : 4); !r) return r;
  }
  return ::testing::AssertionSuccess();
}

// ---- title screen

TEST(TitleScreen, AnimatesTheLogoMidScreenWithItsOwnFrame8) {
  Harness h;
  h.game.menuChoice = 4;
  checkAt(h, duringPass(1), [&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(textAt(h, 10 + i, 30, kLogoText[i], 0));
      EXPECT_TRUE(textAt(h, 13 + i, 28, kSignatureText[i], 0));
    }
  });
  checkAt(h, duringPass(4), [&] { EXPECT_TRUE(textAt(h, 10, 30, kLogoText[0], 15)); });
  checkAt(h, duringPass(8), [&] {
    EXPECT_TRUE(textAt(h, 14, 28, kSignatureText[1], 15));
    EXPECT_TRUE(textAt(h, 15, 28, kSignatureText[2], 8));
    EXPECT_TRUE(rowsBlank(h, 1, 9));
    EXPECT_TRUE(rowsBlank(h, 16, 25));
  });
  h.term.typeAt(2s, "x");
  EXPECT_EQ(h.runOne({SceneId::Title}), Scene{SceneId::Menu});
  EXPECT_EQ(h.game.menuChoice, 1);
}

TEST(TitleScreen, AnyKeyEndsItAndIsSpent) {
  for (const char* key : {"x", "\r", "\x1b", kUpKey, kF1Key}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(key)));
    Harness h;
    h.term.typeAt(1s, key);
    EXPECT_EQ(h.runOne({SceneId::Title}), Scene{SceneId::Menu});
    EXPECT_GE(h.clock.now(), 1s);
    EXPECT_TRUE(rowsBlank(h, 1, 25));
    EXPECT_EQ(h.console.readKey(), "");  // an Enter here would otherwise open entry 1 at once
  }
}

TEST(TitleScreen, KeyWaitingAtStartEndsItAfterOnePass) {
  Harness h;
  h.game.logo = {7, 2, {}};
  h.term.typeAt(0s, "\r");
  EXPECT_EQ(h.runOne({SceneId::Title}), Scene{SceneId::Menu});
  EXPECT_EQ(h.game.logo.animFrame, 2);
  EXPECT_EQ(h.game.logo.animDirection, 1);
  EXPECT_EQ(h.clock.now(), kPass);
}

// ---- main menu

TEST(MainMenu, FirstPassShowsTheMenuUnderAnInvisibleLogo) {
  Harness h;
  h.game.logo = {9, 2, {}};  // left by a scene before: the menu starts over at frame 1
  h.game.menuChoice = 3;
  h.term.horizon = 2s;
  checkAt(h, duringPass(1), [&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(textAt(h, 1 + i, 30, kLogoText[i], 0));
      EXPECT_TRUE(textAt(h, 4 + i, 28, kSignatureText[i], 0));
    }
    EXPECT_TRUE(menuShows(h, 3));
    EXPECT_TRUE(rowsBlank(h, 17, 25));
  });
  checkAt(h, duringPass(4), [&] { EXPECT_TRUE(textAt(h, 1, 30, kLogoText[0], 15)); });
  checkAt(h, duringPass(9), [&] { EXPECT_TRUE(textAt(h, 6, 28, kSignatureText[2], 15)); });
  EXPECT_EQ(h.runOne({SceneId::Menu}), std::nullopt);
}

TEST(MainMenu, ArrowsWrapAroundAndTypedAheadApplyAtOnce) {
  struct Case {
    int from;
    std::string keys;
    int to;
  };
  const Case kCases[] = {
      {1, kUpKey, 5},
      {5, kDownKey, 1},
      {3, kDownKey, 4},
      {2, std::string(kUpKey) + kUpKey + kUpKey, 4},
      {4, std::string(kDownKey) + kDownKey + kDownKey, 2},
      {1, std::string(kDownKey) + kUpKey + kUpKey, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << " keys " << ::testing::PrintToString(c.keys));
    Harness h;
    h.game.menuChoice = c.from;
    h.term.horizon = 2s;
    // Typed during pass 4's rest, read before pass 5: that pass must show the last arrow's
    // result, so no pass or rest came between the arrows.
    h.term.typeAt(duringPass(4), c.keys);
    checkAt(h, duringPass(4) + kPass / 4, [&] { EXPECT_TRUE(menuShows(h, c.from)); });
    checkAt(h, duringPass(5), [&] {
      EXPECT_EQ(h.game.menuChoice, c.to);
      EXPECT_TRUE(menuShows(h, c.to));
      EXPECT_EQ(h.game.logo.animFrame, 6);
    });
    EXPECT_EQ(h.runOne({SceneId::Menu}), std::nullopt);
  }
}

TEST(MainMenu, OtherKeysChangeNothing) {
  Harness h;
  h.game.menuChoice = 2;
  h.term.horizon = 2s;
  // Letters that share the arrows' scan codes, a digit, Esc, other extended keys.
  const std::string kOthers[] = {"H", "P", "1", "\x1b", kRightKey, kF1Key, "\x1b[H", " "};
  int pass = 1;
  for (const std::string& key : kOthers) h.term.typeAt(duringPass(pass++), key);
  checkAt(h, duringPass(15), [&] {
    EXPECT_EQ(h.game.menuChoice, 2);
    EXPECT_TRUE(menuShows(h, 2));
    EXPECT_EQ(h.game.logo.animFrame, 10);  // 13 turned and came back down: no pass lost or added
    EXPECT_EQ(h.game.logo.animDirection, 2);
  });
  EXPECT_EQ(h.runOne({SceneId::Menu}), std::nullopt);
}

TEST(MainMenu, ArrowDuringTheTurnShowsOnePassLater) {
  Harness h;
  h.term.horizon = 2s;
  h.term.typeAt(duringPass(12), kDownKey);
  checkAt(h, duringPass(13), [&] {  // frame 13 turns and draws nothing
    EXPECT_EQ(h.game.menuChoice, 2);
    EXPECT_TRUE(menuShows(h, 1));
  });
  checkAt(h, duringPass(14), [&] { EXPECT_TRUE(menuShows(h, 2)); });
  EXPECT_EQ(h.runOne({SceneId::Menu}), std::nullopt);
}

TEST(MainMenu, EnterWaitingOpensTheEntryFromTheClearedScreen) {
  const SceneId kLeadsTo[5] = {SceneId::StartMatch, SceneId::Idea, SceneId::ComingGames, SceneId::WinnersList,
                               SceneId::Farewell};
  for (int choice = 1; choice <= 5; ++choice) {
    SCOPED_TRACE(choice);
    Harness h;
    h.console.putLine("left over");
    h.game.menuChoice = choice;
    h.term.typeAt(0s, "\r");
    EXPECT_EQ(h.runOne({SceneId::Menu}), Scene{kLeadsTo[choice - 1]});
    EXPECT_TRUE(rowsBlank(h, 1, 25));
    EXPECT_EQ(h.clock.now(), Duration::zero());
    EXPECT_EQ(h.game.menuChoice, choice);
  }
}

TEST(MainMenu, EnterAfterArrowsOpensTheHighlightedEntry) {
  Harness h;
  h.term.typeAt(300ms, kDownKey);
  h.term.typeAt(600ms, kDownKey);
  h.term.typeAt(900ms, "\r");
  EXPECT_EQ(h.runOne({SceneId::Menu}), Scene{SceneId::ComingGames});
  EXPECT_TRUE(menuShows(h, 3));  // the menu does not clear or dissolve before handing over
}

// The whole loop: title, menu, an information screen and back.
TEST(MainMenu, ReopensOnTheLastEntryAndReadsKeysTypedDuringTheDissolve) {
  Harness h;
  h.term.horizon = 9s;
  h.term.typeAt(50ms, "\r");  // ends the title only
  checkAt(h, 300ms, [&] { EXPECT_TRUE(menuShows(h, 1)); });
  h.term.typeAt(500ms, kDownKey);
  h.term.typeAt(800ms, "\r");  // idea screen, dissolving in until about 1.8 s
  checkAt(h, 2200ms, [&] { EXPECT_TRUE(textAt(h, 3, 20, "PELIN IDEA:", 12)); });
  h.term.typeAt(2500ms, "x");   // leaves: dissolve until about 3.5 s
  h.term.typeAt(2700ms, "\r");  // typed during that dissolve: the menu's first key
  checkAt(h, 5200ms, [&] { EXPECT_TRUE(textAt(h, 3, 20, "PELIN IDEA:", 12)); });
  h.term.typeAt(5500ms, " ");
  checkAt(h, 7500ms, [&] {
    EXPECT_TRUE(menuShows(h, 2));
    EXPECT_TRUE(rowsBlank(h, 17, 25));
  });
  EXPECT_EQ(h.run({SceneId::Title}), -1);
  EXPECT_EQ(h.game.menuChoice, 2);
}

// A flood of keys at an animated screen: the type-ahead keeps its bound, the key that finds it
// full is dropped with one beep for the burst, and Ctrl+C behind the flood still acts at once.
TEST(MainMenu, ABurstOfKeysBeyondTheTypeAheadIsCutWithOneBeep) {
  constexpr std::size_t kBurst = 5000;
  const std::size_t bound = Console::kTypeAheadKeys;
  std::string burst;
  for (std::size_t i = 0; i < bound; ++i) burst += kDownKey;
  burst += "\r";  // the key after the bound: it would open the highlighted entry
  for (std::size_t i = bound + 1; i < kBurst; ++i) burst += kDownKey;

  Harness h;
  h.term.typeAt(1s, burst);
  checkAt(h, 1s, [&] { EXPECT_LE(h.console.waitingKeys(), bound); });
  h.term.typeAt(3s, "\r");
  EXPECT_EQ(h.runOne({SceneId::Menu}), Scene{SceneId::Idea}) << "Enter at 3 s opens entry 1 + 4096 mod 5";
  EXPECT_GE(h.clock.now(), 3s) << "the Enter inside the burst was dropped";
  EXPECT_EQ(std::count(h.term.output.begin(), h.term.output.end(), '\a'), 1);

  Harness flooded;
  flooded.term.typeAt(1s, std::string(kBurst, 'x') + "\x03");  // each x would cost a pass
  checkAt(flooded, 1500ms, [&] {
    bool shown = false;
    for (int r = 1; r <= 25; ++r) shown = shown || flooded.row(r).find("*Break*") != std::string::npos;
    EXPECT_TRUE(shown) << "the break came before the keys typed ahead of it";
  });
  EXPECT_EQ(flooded.run({SceneId::Menu}), -1);
}

}  // namespace
}  // namespace ruk::test

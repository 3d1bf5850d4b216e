/*
 * Runs the rules screen and the coming-games screen through the harness and checks what stands on
 * their 25 rows, which keys end them and how they dissolve in and out. Two expect functions hold
 * the full picture of each screen, and the tests call them from checks set for given moments on
 * the harness clock. Those checks and the keys have to be queued before runOne, since the scene
 * plays from start to finish inside that call. A result of SceneId::Menu means the scene ended;
 * nullopt means it was still waiting when the keys ran out.
 */
#include <string>

#include "scenes/scene_checks.hpp"
#include "scenes/scenes.hpp"

namespace ruk::test {
namespace {

using namespace std::chrono_literals;

// Both screens dissolve in over about a second; by this moment they wait for their key.
constexpr Duration kShown = 1500ms;
// Half a second after kShown, so a check of the standing screen has run before the key can end it.
constexpr Duration kFirstKey = 2s;

// Screen rows 5 to 10 from column 1, without trailing blanks, because they are compared with
// h.row() whole.
constexpr const char* kIdeaRows[] = {
    "Peli on kaksinpeli. Pelissä on palikoita seuraavassa järjestyksessä:",
    "      ■      Vuorossa oleva pelaaja valitsee ensin rivin. Sitten hän",
    "     ■ ■     ottaa niin monta palikkaa siltä riviltä, kun",
    "    ■ ■ ■    haluaa. Mutta vain siltä riviltä. Se, kenelle",
    "   ■ ■ ■ ■   jää viimeinen palikka, häviää pelin.",
    "  ■ ■ ■ ■ ■  Simppeliä, eikös vain? Sitten vain pelaamaan..!",
};

constexpr const char* kComingRows[] = {
    "SKY RAID - (valmistui 9.4.'98) Taistelu alieneita vastaan.",
    "SUN'n'MOON: The Final Clash - Textiseikkailu hyvän&pahan taistosta.",
    "KOBRA 2 - Hieno jatko-osa KOBRAlle, tässä on 10 tasoa, ja hienot valikot!",
    "BARON 3 - (en ole varma, tuleeko) BARON:in kolmososa, joka on toteutettu",
    "tekstiseikkailuna (siitä pidettiin enemmän). Tämä tulee FreeWarena.",
    "Sitä ei ole mahdollista laittaa DOORiksi purkkiin. Tai sitten on,",
    "mutta uskoisin, että ei. Tämän ilmestyminen EI ole varmaa!",
};

// Each text row is checked twice: h.row() proves that nothing else stands on the row, and textAt()
// adds the colour. The blank ranges cover the rest, so a stray character on any of the 25 rows
// fails.
void expectIdeaScreen(const Harness& h) {
  EXPECT_TRUE(rowsBlank(h, 1, 2));
  EXPECT_EQ(h.row(3), std::string(19, ' ') + "PELIN IDEA:");
  EXPECT_TRUE(textAt(h, 3, 20, "PELIN IDEA:", 12));
  EXPECT_TRUE(rowsBlank(h, 4, 4));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(h.row(5 + i), kIdeaRows[i]);
    EXPECT_TRUE(textAt(h, 5 + i, 1, kIdeaRows[i], 10));
  }
  EXPECT_TRUE(rowsBlank(h, 11, 25));
}

void expectComingGamesScreen(const Harness& h) {
  EXPECT_TRUE(rowsBlank(h, 1, 2));
  EXPECT_EQ(h.row(3), std::string(19, ' ') + "Vettola Studiosin tulevia pelejä:");
  EXPECT_TRUE(textAt(h, 3, 20, "Vettola Studiosin tulevia pelejä:", 12));
  EXPECT_TRUE(rowsBlank(h, 4, 4));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(h.row(5 + i), kComingRows[i]);
    EXPECT_TRUE(textAt(h, 5 + i, 1, kComingRows[i], 12));
  }
  EXPECT_TRUE(rowsBlank(h, 12, 13));
  EXPECT_EQ(h.row(14), std::string(9, ' ') + "Paina nappia A (ei mitä tahansa!!)");
  EXPECT_TRUE(textAt(h, 14, 10, "Paina nappia A (ei mitä tahansa!!)", 14));
  EXPECT_TRUE(rowsBlank(h, 15, 25));
}

TEST(IdeaScreen, ShowsTheRulesUntilAnyKeyThenDissolvesToTheMenu) {
  for (const char* key : {"x", "\r", kUpKey, kF1Key}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(key)));
    Harness h;
    h.console.putLine("left over");
    checkAt(h, kShown, [&] { expectIdeaScreen(h); });
    h.term.typeAt(kFirstKey, key);
    EXPECT_EQ(h.runOne({SceneId::Idea}), Scene{SceneId::Menu});
    // The key comes at 2 s, so the scene must end later than 2.5 s; one that returned straight
    // from the key would fail here.
    EXPECT_GT(h.clock.now(), kFirstKey + 500ms);  // the closing dissolve
    // The scene has to take the whole key. Arrow and function keys arrive as several bytes, and an
    // unread remainder would turn up here and act on the menu.
    EXPECT_EQ(h.console.readKey(), "");
  }
}

TEST(IdeaScreen, WaitsWithoutAKey) {
  Harness h;
  EXPECT_EQ(h.runOne({SceneId::Idea}), std::nullopt);
  expectIdeaScreen(h);
}

TEST(ComingGamesScreen, ShowsTheGamesAndIgnoresEveryKeyButA) {
  Harness h;
  const std::string kIgnored[] = {"\r", "\x1b", " ", "b", "Z", "1", "\xc3\xa4", kUpKey, kF1Key};
  checkAt(h, kShown, [&] { expectComingGamesScreen(h); });
  Duration at = kFirstKey;
  // The step is added before the key is queued, so the nine keys fall at 2.1 s, 2.2 s and so on to
  // 2.9 s.
  for (const std::string& key : kIgnored) h.term.typeAt(at += 100ms, key);
  EXPECT_EQ(h.runOne({SceneId::ComingGames}), std::nullopt);  // still waiting when the keys ran out
  expectComingGamesScreen(h);
}

TEST(ComingGamesScreen, LowerOrUpperAEndsIt) {
  for (const char* key : {"a", "A"}) {
    SCOPED_TRACE(key);
    Harness h;
    // A wrong key first, at 2 s; the screen must still stand at 2.05 s, and the real key at 2.1 s
    // must then end it.
    h.term.typeAt(kFirstKey, "x");
    checkAt(h, kFirstKey + 50ms, [&] { expectComingGamesScreen(h); });
    h.term.typeAt(kFirstKey + 100ms, key);
    EXPECT_EQ(h.runOne({SceneId::ComingGames}), Scene{SceneId::Menu});
    EXPECT_GT(h.clock.now(), kFirstKey + 600ms);  // the closing dissolve
  }
}

// Cells of rows 1–23 that the dissolve has eaten (a full block in black), and cells still showing text.
bool eaten(const Cell& cell) { return cell.ch == 0xDB && cell.fg == 0; }

int eatenCells(const Harness& h) {
  int n = 0;
  for (int r = 1; r <= 23; ++r) {
    for (int c = 1; c <= 80; ++c) n += eaten(h.cell(r, c));
  }
  return n;
}

int standingCells(const Harness& h) {
  int n = 0;
  for (int r = 1; r <= 23; ++r) {
    // An eaten cell holds a block, not a blank, so it has to be ruled out by name or it would
    // count as text.
    for (int c = 1; c <= 80; ++c) n += !eaten(h.cell(r, c)) && h.cell(r, c).ch != ' ' && h.cell(r, c).ch != 0;
  }
  return n;
}

// Each screen eats the one before it and only then clears; leaving, it is eaten in turn.
TEST(InfoScreens, DissolveInOverTheScreenBeforeAndOutToTheMenu) {
  struct Case {
    SceneId scene;
    const char* leaveKey;
    void (*expectShown)(const Harness&);
  };
  // The leave keys differ because the coming-games screen ignores everything but A.
  const Case kCases[] = {{SceneId::Idea, "x", expectIdeaScreen}, {SceneId::ComingGames, "a", expectComingGamesScreen}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.scene));
    Harness h;
    for (int r = 1; r <= 25; ++r) {
      h.console.locate(r, 1);
      h.console.put(std::string(80, '#'));
    }
    // At 400 ms the dissolve is under way, so both kinds of cell must be present. A scene that
    // cleared first would leave no # standing.
    checkAt(h, 400ms, [&] {
      EXPECT_GT(eatenCells(h), 0);
      EXPECT_GT(standingCells(h), 0) << "cleared instead of eaten";
    });
    checkAt(h, kShown, [&] { c.expectShown(h); });
    h.term.typeAt(kFirstKey, c.leaveKey);
    // The same test on the way out, 400 ms after the key: now it is the scene's own text that must
    // be partly eaten and partly standing.
    checkAt(h, kFirstKey + 400ms, [&] {
      EXPECT_GT(eatenCells(h), 0);
      EXPECT_GT(standingCells(h), 0) << "cleared instead of eaten";
    });
    EXPECT_EQ(h.runOne({c.scene}), Scene{SceneId::Menu});
  }
}

}  // namespace
}  // namespace ruk::test

// The game in English: every screen a player meets, drawn on the rows and in the colours of the
// Finnish one, with none of the Finnish words, and the winners file written the same way.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "scenes/scene_checks.hpp"
#include "scenes/scenes.hpp"
#include "support/harness.hpp"
#include "support/winners_dir.hpp"

namespace ruk::test {
namespace {

// Each key a player presses on the road through every screen, one every 2.5 s: long enough
// for each screen's dissolve and drawing (and the title card's arrow) to be over before it.
const std::vector<std::string> kRoad = {
    " ",                                                   // the title
    kDownKey, "\r", " ",                                   // the rules and back
    kDownKey, "\r", "x", "a",                              // the coming games, a key that is no a, then a
    kUpKey, kUpKey, "\r",                                  // a match: the greeting,
    " ", "Anna\r", " ", "Pekka\r", " ", " ", " ",          // both names, the remarks, the title card
    "5", "5", "4", "4", "3", "3", "2", "2", "1", "n",      // each row taken whole, the last declined...
    "1", "y",                                              // ...then taken: Anna loses
    "n", " ",                                              // the reply to n
    kDownKey, kDownKey, kDownKey, "\r", "\r",              // the winners list
    kDownKey, "\r",                                        // the farewell
};
constexpr Duration kKeyGap = 2500ms;

// What a screen shows, its words aside: which rows hold anything, and in which colours.
struct Layout {
  std::array<std::set<int>, kRows> colors;
  bool operator==(const Layout&) const = default;
};

Layout layoutOf(const Harness& h) {
  Layout layout;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = h.cell(r, c);
      if (cell.ch != ' ' && cell.ch != 0) layout.colors[r - 1].insert(cell.fg);
    }
  }
  return layout;
}

struct Road {
  std::vector<Layout> layouts;    // just before each key, and at the end
  std::vector<std::string> rows;  // every row seen then, as UTF-8
  std::string winnersFile;
  int status = -1;
};

Road walk(Language language) {
  WinnersDir dir;
  dir.write(kKnownTen);
  Harness h;
  h.game.language = language;
  h.game.winnersPath = dir.path();
  Road road;
  const auto look = [&] {
    road.layouts.push_back(layoutOf(h));
    for (int r = 1; r <= kRows; ++r) road.rows.push_back(h.row(r));
  };
  Duration at = kKeyGap;
  for (const std::string& key : kRoad) {
    h.term.at(at - 1ms, look);
    h.term.typeAt(at, key);
    at += kKeyGap;
  }
  road.status = h.run();
  look();
  road.winnersFile = dir.read();
  return road;
}

TEST(English, EveryScreenStandsOnTheRowsAndInTheColoursOfTheFinnish) {
  const Road finnish = walk(Language::Finnish);
  const Road english = walk(Language::English);
  EXPECT_EQ(finnish.status, 0) << "the road ends at the farewell";
  EXPECT_EQ(english.status, 0);
  ASSERT_EQ(english.layouts.size(), finnish.layouts.size());
  for (std::size_t i = 0; i < finnish.layouts.size(); ++i) {
    for (int r = 0; r < kRows; ++r) {
      EXPECT_EQ(english.layouts[i].colors[r], finnish.layouts[i].colors[r])
          << "before key " << i + 1 << ", row " << r + 1 << ": \"" << english.rows[i * kRows + r] << "\" against \""
          << finnish.rows[i * kRows + r] << "\"";
    }
  }
  EXPECT_EQ(english.winnersFile, finnish.winnersFile) << "the winner recorded byte for byte alike";
}

TEST(English, NoScreenShowsAFinnishWord) {
  const Road english = walk(Language::English);
  // A word of each Finnish screen and question.
  const char* kFinnish[] = {"ALOITA", "IDEA", "PELEJÄ", "VOITTAJAA", "LOPETA", "PELIN", "Peli", "Vettola Studiosin",
                            "Paina", "LUE", "Tervetuloa", "Pelaaja", "kirjoita", "hyvä", "Psst! 1:sen", "VUOROSSA",
                            "Valitse", "Haluatko", "Montako", "Löydät"};
  for (const std::string& row : english.rows) {
    for (const char* word : kFinnish) EXPECT_EQ(row.find(word), std::string::npos) << row;
  }
}

}  // namespace
}  // namespace ruk::test

#include "scenes/scenes.hpp"

#include <array>
#include <string>
#include <string_view>

#include "console/dissolve.hpp"
#include "scenes/farewell.hpp"
#include "scenes/logo_cycle.hpp"
#include "scenes/menu_text.hpp"

namespace ruk {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kUp = "\0H"sv;
constexpr std::string_view kDown = "\0P"sv;
constexpr std::string_view kEnter = "\r"sv;

constexpr int kHeadlineRow = 3;
constexpr int kHeadlineColumn = 20;
constexpr int kFirstTextRow = 5;

constexpr std::array<std::string_view, 6> kIdeaLines = {
    "Peli on kaksinpeli. Peliss\x84 on palikoita seuraavassa j\x84rjestyksess\x84:",
    "      \xFE      Vuorossa oleva pelaaja valitsee ensin rivin. Sitten h\x84n",
    "     \xFE \xFE     ottaa niin monta palikkaa silt\x84 rivilt\x84, kun",
    "    \xFE \xFE \xFE    haluaa. Mutta vain silt\x84 rivilt\x84. Se, kenelle",
    "   \xFE \xFE \xFE \xFE   j\x84\x84 viimeinen palikka, h\x84vi\x84\x84 pelin.",
    "  \xFE \xFE \xFE \xFE \xFE  Simppeli\x84, eik\x94s vain? Sitten vain pelaamaan..!",
};

constexpr std::array<std::string_view, 7> kComingGamesLines = {
    "SKY RAID - (valmistui 9.4.'98) Taistelu alieneita vastaan.",
    "SUN'n'MOON: The Final Clash - Textiseikkailu hyv\x84n&pahan taistosta.",
    "KOBRA 2 - Hieno jatko-osa KOBRAlle, t\x84ss\x84 on 10 tasoa, ja hienot valikot!",
    "BARON 3 - (en ole varma, tuleeko) BARON:in kolmososa, joka on toteutettu",
    "tekstiseikkailuna (siit\x84 pidettiin enemm\x84n). T\x84m\x84 tulee FreeWarena.",
    "Sit\x84 ei ole mahdollista laittaa DOORiksi purkkiin. Tai sitten on,",
    "mutta uskoisin, ett\x84 ei. T\x84m\x84n ilmestyminen EI ole varmaa!",
};

void startAnimation(LogoCycle& logo) {
  logo.animDirection = 1;
  logo.animFrame = 1;
}

}  // namespace

Scene titleScreen(Game& game) {
  Console& console = game.console;
  game.menuChoice = 1;
  startAnimation(game.logo);
  console.clearScreen();
  // The key that ends the title is spent here: an Enter only opens the menu.
  do {
    logoPass(game, LogoInstance::Title);
  } while (console.readKey().empty());
  console.clearScreen();
  return {SceneId::Menu};
}

Scene mainMenu(Game& game) {
  Console& console = game.console;
  console.clearScreen();
  startAnimation(game.logo);
  for (;;) {
    // Arrows go straight back to the keyboard: keys typed ahead all count before the next pass.
    const std::string key = console.readKey();
    if (key == kUp) {
      if (--game.menuChoice < 1) game.menuChoice = kMenuEntries;
    } else if (key == kDown) {
      if (++game.menuChoice > kMenuEntries) game.menuChoice = 1;
    } else if (key == kEnter) {
      return menuEntryScene(game.menuChoice);
    } else {
      logoPass(game, LogoInstance::Menu);
    }
  }
}

Scene ideaScreen(Game& game) {
  Console& console = game.console;
  dissolve(console);
  console.clearScreen();
  console.setColor(12);
  console.locate(kHeadlineRow, kHeadlineColumn);
  console.putLine("PELIN IDEA:");
  for (std::size_t i = 0; i < kIdeaLines.size(); ++i) {
    console.setColor(10);
    console.locate(kFirstTextRow + static_cast<int>(i), 1);
    console.putLine(kIdeaLines[i]);
  }
  console.waitKey();
  dissolve(console);
  return {SceneId::Menu};
}

Scene comingGamesScreen(Game& game) {
  Console& console = game.console;
  dissolve(console);
  console.clearScreen();
  console.locate(kHeadlineRow, kHeadlineColumn);
  console.setColor(12);
  console.putLine("Vettola Studiosin tulevia pelej\x84:");
  for (std::size_t i = 0; i < kComingGamesLines.size(); ++i) {
    console.locate(kFirstTextRow + static_cast<int>(i), 1);
    console.putLine(kComingGamesLines[i]);
  }
  console.setColor(14);
  console.locate(14, 10);
  console.putLine("Paina nappia A (ei mit\x84 tahansa!!)");
  for (std::string key = console.waitKey(); key != "a" && key != "A";) key = console.waitKey();
  dissolve(console);
  return {SceneId::Menu};
}

Scene farewellScreen(Game& game) {
  Console& console = game.console;
  dissolve(console);
  console.clearScreen();
  const int roll = drawFarewellRoll(console.random(), console.timerSeconds());
  console.setColor(14);
  console.locate(2, 1);
  console.putLine("");
  console.setColor(13);
  console.locate(4, 5);
  console.putLine("LUE TEKSTITIEDOSTO! SIIT\x8E SAAT HY\x99" "DYLLIST\x8E LIS\x8EINFOA!");
  console.setColor(12);
  console.locate(6, 5);
  console.putLine(farewellLine(roll));
  // Colour 11 blinking. This line end on row 24 scrolls everything up a row, to rows 1, 3, 5, 23.
  console.setColor(27);
  console.locate(24, 5);
  console.putLine("             PELAA MY\x99S MUITA VeK:N PELEJ\x8E!!!");
  // The cursor is left on the farewell line, in plain white, for whatever runs next.
  console.setColor(7);
  console.locate(5);
  return {SceneId::Exit};
}

}  // namespace ruk

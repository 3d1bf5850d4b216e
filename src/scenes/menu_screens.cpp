/*
 * Runs the screens around a match: title, menu, two text pages and the farewell. The title and the
 * menu poll the keyboard and run a logo pass between polls; the text pages draw once and block
 * until a key comes. Each returns the next scene instead of calling it. titleScreen sets
 * game.menuChoice to 1 and here only mainMenu changes it, so coming back from a text page finds
 * the same entry highlighted.
 */
#include "scenes/scenes.hpp"

#include <array>
#include <string>
#include <string_view>

#include "base/hot_path.hpp"
#include "console/dissolve.hpp"
#include "scenes/farewell.hpp"
#include "scenes/logo_cycle.hpp"
#include "scenes/menu_text.hpp"
#include "scenes/texts.hpp"
#include "screen/color.hpp"

namespace ruk {

namespace {

using namespace std::string_view_literals;

// An arrow key is two characters, the first of them zero. The sv suffix keeps the length of 2; a
// view made from a plain char pointer would stop at the zero and match an empty read.
constexpr std::string_view kUp = "\0H"sv;
constexpr std::string_view kDown = "\0P"sv;
constexpr std::string_view kEnter = "\r"sv;

constexpr int kHeadlineRow = 3;
constexpr int kHeadlineColumn = 20;
constexpr int kFirstTextRow = 5;

// Direction 1 counts up, and frame 1 is all black, so the logo rises out of the dark.
void startAnimation(LogoCycle& logo) {
  logo.animDirection = 1;
  logo.animFrame = 1;
}

}  // namespace

RUK_HOT Scene titleScreen(Game& game) {
  Console& console = game.console;
  game.menuChoice = 1;
  startAnimation(game.logo);
  console.clearScreen();
  // The key that ends the title is spent here: an Enter only opens the menu.
  do {
    // The pass comes before the read, so the title runs at least one even when a key is already
    // waiting.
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
      // Up on entry 1 gives 0, which wraps to 5; Down on entry 5 gives 6, which wraps to 1.
      if (--game.menuChoice < 1) game.menuChoice = kMenuEntries;
    } else if (key == kDown) {
      if (++game.menuChoice > kMenuEntries) game.menuChoice = 1;
    } else if (key == kEnter) {
      return menuEntryScene(game.menuChoice);
    } else {
      // A moved highlight shows only from here, on the next drawing pass once the keyboard has no
      // arrow left.
      logoPass(game, LogoInstance::Menu);
    }
  }
}

Scene ideaScreen(Game& game) {
  Console& console = game.console;
  // The dissolve works on what the previous screen left, so it has to come before the clear.
  dissolve(console);
  console.clearScreen();
  console.setColor(Color::LightRed);
  console.locate(kHeadlineRow, kHeadlineColumn);
  console.putLine(texts::kIdeaHeadline.in(game.language));
  for (std::size_t i = 0; i < texts::kIdeaLines.size(); ++i) {
    console.setColor(Color::LightGreen);
    console.locate(kFirstTextRow + static_cast<int>(i), 1);
    console.putLine(texts::kIdeaLines[i].in(game.language));
  }
  console.waitKey();
  // No clear follows, since mainMenu opens with one.
  dissolve(console);
  return {SceneId::Menu};
}

Scene comingGamesScreen(Game& game) {
  Console& console = game.console;
  dissolve(console);
  console.clearScreen();
  console.locate(kHeadlineRow, kHeadlineColumn);
  console.setColor(Color::LightRed);
  console.putLine(texts::kComingGamesHeadline.in(game.language));
  for (std::size_t i = 0; i < texts::kComingGamesLines.size(); ++i) {
    // These lines keep the headline's light red. Nine of them fit on rows 5–13 above the prompt on
    // row 14.
    console.locate(kFirstTextRow + static_cast<int>(i), 1);
    console.putLine(texts::kComingGamesLines[i].in(game.language));
  }
  console.setColor(Color::Yellow);
  console.locate(14, 10);
  console.putLine(texts::kPressA.in(game.language));
  // The first key is read in the loop's initializer and later ones in its body; everything but a
  // and A is swallowed.
  for (std::string key = console.waitKey(); key != "a" && key != "A";) key = console.waitKey();
  dissolve(console);
  return {SceneId::Menu};
}

Scene farewellScreen(Game& game) {
  Console& console = game.console;
  const Language language = game.language;
  dissolve(console);
  console.clearScreen();
  const int roll = drawFarewellRoll(console.random(), console.timerSeconds());
  console.setColor(Color::Yellow);
  console.locate(2, 1);
  console.putLine(texts::kCredit.in(language));
  console.setColor(Color::LightMagenta);
  console.locate(4, 5);
  console.putLine(texts::kReadTheTextFile.in(language));
  console.setColor(Color::LightRed);
  console.locate(6, 5);
  console.putLine(farewellLine(roll).in(language));
  // This line end on row 24 scrolls everything up a row, to rows 1, 3, 5, 23.
  console.setColor(blinking(Color::LightCyan));
  console.locate(24, 5);
  console.putLine(texts::kPlayOtherGames.in(language));
  // The cursor is left on the farewell line, in plain white, for whatever runs next.
  console.setColor(Color::White);
  // The farewell line was written on row 6 and the scroll took it to row 5.
  console.locate(5);
  return {SceneId::Exit};
}

}  // namespace ruk

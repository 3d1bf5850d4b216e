/*
 * Leads from the menu to the first turn: a welcome, the two names, a title card with a growing
 * arrow, then an empty screen and a fresh board. startMatch fixes the order, and the texts stay up
 * until a key is pressed. The names go into game.match before resetBoard gets the same match, so
 * the reset has to leave them alone.
 */
#include <string>

#include "console/dissolve.hpp"
#include "game/board.hpp"
#include "game/computer_player.hpp"
#include "scenes/scenes.hpp"
#include "scenes/texts.hpp"
#include "screen/color.hpp"

namespace ruk {

namespace {

constexpr std::size_t kArrowEnd = 30;  // the shaft length that ends the growth
constexpr int kNameRow = 5;
constexpr int kNameColumn = 39;

// The answer is typed on the prompt's own row, so a prompt has 29 columns, 10–38, before it runs
// into the name. The cursor is placed again because putLine ends the line.
std::string askName(Game& game, const Text& prompt) {
  Console& console = game.console;
  console.setColor(Color::Red);
  console.locate(kNameRow, 10);
  console.putLine(prompt.in(game.language));
  console.setColor(Color::LightRed);
  console.locate(kNameRow, kNameColumn);
  return console.readLine();
}

void remark(Game& game, const Text& text) {
  Console& console = game.console;
  console.setColor(Color::LightCyan);
  console.locate(7, 10);
  console.putLine(text.in(game.language));
  console.waitKey();
}

void greet(Game& game) {
  Console& console = game.console;
  dissolve(console);
  console.clearScreen();
  console.setColor(Color::BrightWhite);
  console.locate(11, 28);
  console.putLine(texts::kWelcome.in(game.language));
  console.waitKey();
}

void askNames(Game& game) {
  Console& console = game.console;
  const Language language = game.language;
  dissolve(console);
  console.clearScreen();
  game.match.player1Name = askName(game, texts::kAskName1);
  remark(game, texts::kGoodName1);
  // The second prompt uses the same row as the first, so the first name and its remark must go.
  console.clearScreen();
  console.setColor(Color::BrightWhite);
  console.locate(4, 10);
  console.put(texts::kName1Was.in(language));
  // Capitals are for display only; the match keeps the name as it was typed.
  console.put(asciiUpper(game.match.player1Name));
  console.putLine(texts::kName1WasEnd.in(language));
  // Must come before askName, which does not return until a line has been read.
  computerTypesName(game, texts::kComputerName.in(language));
  game.match.player2Name = askName(game, texts::kAskName2);
  remark(game, texts::kGoodName2);
  console.setColor(Color::LightGreen);
  console.locate(8, 1);
  console.putLine(texts::kThanks.in(language));
  console.waitKey();
}

// The card is drawn over whatever the dissolve left of the name screen; no clear between.
void titleCard(Game& game) {
  Console& console = game.console;
  dissolve(console);
  console.setColor(Color::LightBlue);
  console.locate(10, 10);
  console.putLine(texts::kTitleCard.in(game.language));
  console.waitKey();
  std::string shaft(texts::kArrowShaft);
  // Each longer arrow starts in the same column and covers the one before, so nothing needs
  // erasing. The length is tested after growing: a shaft that reaches 30 is not drawn, and
  // one-character pieces would stop at 29.
  do {
    console.locate(10, 48);
    console.put(shaft);
    console.putLine(texts::kArrowHead);
    shaft += texts::kArrowShaft;
    console.pause(Rest::p30);
  } while (shaft.size() < kArrowEnd);
}

}  // namespace

Scene startMatch(Game& game) {
  greet(game);
  askNames(game);
  titleCard(game);
  game.console.clearScreen();
  resetBoard(game.match);
  return {SceneId::ShowTurn};
}

}  // namespace ruk

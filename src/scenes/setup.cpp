#include <string>

#include "console/dissolve.hpp"
#include "game/board.hpp"
#include "game/computer_player.hpp"
#include "scenes/scenes.hpp"

namespace ruk {

namespace {

constexpr std::string_view kHorizontal = "\xC4";  // ─
constexpr std::size_t kArrowEnd = 30;              // the shaft length that ends the growth
constexpr int kNameRow = 5;
constexpr int kNameColumn = 39;
constexpr std::string_view kComputerName = "KONE";

std::string askName(Console& console, std::string_view prompt) {
  console.setColor(4);
  console.locate(kNameRow, 10);
  console.putLine(prompt);
  console.setColor(12);
  console.locate(kNameRow, kNameColumn);
  return console.readLine();
}

void remark(Console& console, std::string_view text) {
  console.setColor(11);
  console.locate(7, 10);
  console.putLine(text);
  console.waitKey();
}

void greet(Console& console) {
  dissolve(console);
  console.clearScreen();
  console.setColor(15);
  console.locate(11, 28);
  console.putLine("Tervetuloa RUK-pelin pariin!");
  console.waitKey();
}

void askNames(Game& game) {
  Console& console = game.console;
  dissolve(console);
  console.clearScreen();
  game.match.player1Name = askName(console, "Pelaaja 1, kirjoita nimesi: ");
  remark(console, "Se on hyv\x84 nimi!");
  console.clearScreen();
  console.setColor(15);
  console.locate(4, 10);
  console.put("Psst! 1:sen nimi oli ");
  console.put(asciiUpper(game.match.player1Name));
  console.putLine("!");
  computerTypesName(game, kComputerName);
  game.match.player2Name = askName(console, "Pelaaja 2, kirjoita nimesi:");
  remark(console, "Sekin on hyv\x84 nimi!");
  console.setColor(10);
  console.locate(8, 1);
  console.putLine("THANX 4 THE NAMEZ!");
  console.waitKey();
}

// The card is drawn over whatever the dissolve left of the name screen; no clear between.
void titleCard(Console& console) {
  dissolve(console);
  console.setColor(9);
  console.locate(10, 10);
  console.putLine("TO THE GAME OF THE GAME OF THE GAME!");
  console.waitKey();
  std::string shaft(kHorizontal);
  do {
    console.locate(10, 48);
    console.put(shaft);
    console.putLine(">");
    shaft += kHorizontal;
    console.pause("p30");
  } while (shaft.size() < kArrowEnd);
}

}  // namespace

Scene startMatch(Game& game) {
  greet(game.console);
  askNames(game);
  titleCard(game.console);
  game.console.clearScreen();
  resetBoard(game.match);
  return {SceneId::ShowTurn};
}

}  // namespace ruk

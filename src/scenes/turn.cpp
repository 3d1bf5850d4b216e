#include <string>

#include "game/board.hpp"
#include "scenes/logo_cycle.hpp"
#include "scenes/scenes.hpp"

namespace ruk {

namespace {

constexpr int kBarWidth = 79;  // column 80 of the bar stays black
constexpr int kNameColumn = 53;
constexpr std::string_view kStatusText = "RUK - Vettola Studios productions 1998 - VUOROSSA : ";
constexpr char kEsc = 27;

// When the name does not fit behind the status text, the console's line rule moves both of
// its outputs to column 1 of row 2, which is the intended look.
void drawStatusBar(Console& console, const std::string& name) {
  console.setColor(4, 4);
  console.locate(1, 1);
  console.putLine(std::string(kBarWidth, ' '));
  console.setColor(14, 4);
  console.locate(1, 1);
  console.put(kStatusText);
  console.put(name);
  console.putLine("");
  console.setColor(11);
  console.locate(1, 1);
  console.putLine("RUK");
  console.setColor(10);
  console.locate(1, kNameColumn);
  console.putLine(name);
}

void drawPyramid(Console& console, const MatchState& match) {
  console.setColor(13, 0);
  for (int r = 1; r <= kPyramidRows; ++r) {
    for (int i = 1; i <= r; ++i) {
      if (match.blocks[cellIndex(r, i)] != kStanding) continue;
      console.locate(screenRowOf(r), screenColumnOf(r, i));
      console.putLine("\xDB");
    }
  }
}

void drawRowMarkers(Console& console) {
  console.setColor(9);
  for (int r = 1; r <= kPyramidRows; ++r) {
    console.locate(screenRowOf(r), 25);
    console.putLine(std::to_string(r) + " \xC4\xC4>");
  }
}

void drawPrompt(Console& console, const std::string& name) {
  console.setColor(14);
  console.locate(15, 26);
  console.put("Valitse rivi, ");
  console.put(asciiUpper(name));
  console.putLine("...");
}

void drawTurn(Game& game) {
  Console& console = game.console;
  console.setColor(0, 0);
  console.clearScreen();
  drawStatusBar(console, game.match.currentName);
  drawPyramid(console, game.match);
  drawRowMarkers(console);
  drawPrompt(console, game.match.currentName);
}

// The pyramid row of a row key, or 0 for any other key.
int rowOfKey(const std::string& key) {
  if (key.size() == 1 && key[0] >= '1' && key[0] <= '0' + kPyramidRows) return key[0] - '0';
  return 0;
}

}  // namespace

Scene showTurn(Game& game) {
  MatchState& match = game.match;
  if (isMatchOver(match)) return {SceneId::Victory};
  if (match.currentPlayer == 1) match.currentName = match.player1Name;
  if (match.currentPlayer == 2) match.currentName = match.player2Name;
  drawTurn(game);
  for (;;) {
    const std::string key = game.console.readKey();
    if (const int row = rowOfKey(key); row != 0) return {SceneId::TakeFromRow, row};
    if (key == std::string(1, kEsc)) return {SceneId::Menu};
    logoPass(game, LogoInstance::Turn);
  }
}

Scene switchTurn(Game& game) {
  MatchState& match = game.match;
  if (match.currentPlayer == 1) {
    match.currentPlayer = 2;
  } else if (match.currentPlayer == 2) {
    match.currentPlayer = 1;
  }
  return {SceneId::ShowTurn};
}

}  // namespace ruk

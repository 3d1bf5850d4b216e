/*
 * Draws the turn screen and turns one key press into the next scene. showTurn first checks for the
 * end of the match, then copies the mover's name into the shared match state, draws everything
 * once and polls keys until one leads elsewhere. switchTurn flips only the player number and
 * returns to showTurn, which then refreshes the name and repeats the end check.
 */
#include <string>

#include "game/board.hpp"
#include "scenes/logo_cycle.hpp"
#include "scenes/scenes.hpp"
#include "scenes/texts.hpp"
#include "screen/color.hpp"

namespace ruk {

namespace {

constexpr int kBarWidth = 79;  // column 80 of the bar stays black
constexpr int kNameColumn = 53;  // right behind the status text
// Both status texts are 52 bytes long, so the cursor stands at column 53 after either one.
static_assert(texts::kStatus.fi.size() + 1 == kNameColumn && texts::kStatus.en.size() + 1 == kNameColumn);
constexpr int kMarkerColumn = 25;
constexpr char kEsc = 27;

// When the name does not fit behind the status text, the console's line rule moves both of
// its outputs to column 1 of row 2, which is the intended look.
void drawStatusBar(Console& console, Language language, const std::string& name) {
  console.setColor(Color::Red, Color::Red);
  console.locate(1, 1);
  console.putLine(std::string(kBarWidth, ' '));
  console.setColor(Color::Yellow, Color::Red);
  console.locate(1, 1);
  console.put(texts::kStatus.in(language));
  console.put(name);
  console.putLine("");
  // Without a background argument the bar's red stays, so this text and the green name land on the
  // bar.
  console.setColor(Color::LightCyan);
  console.locate(1, 1);
  console.putLine(texts::kStatusRuk.in(language));
  console.setColor(Color::LightGreen);
  console.locate(1, kNameColumn);
  console.putLine(name);
}

void drawPyramid(Console& console, const MatchState& match) {
  // The explicit black ends the bar's red; the markers and the prompt set only a foreground and
  // rely on it.
  console.setColor(Color::LightMagenta, Color::Black);
  for (int r = 1; r <= kPyramidRows; ++r) {
    for (int i = 1; i <= r; ++i) {
      if (match.blocks[cellIndex(r, i)] != kStanding) continue;
      console.locate(screenRowOf(r), screenColumnOf(r, i));
      console.putLine(texts::kBlock);
    }
  }
}

void drawRowMarkers(Console& console) {
  console.setColor(Color::LightBlue);
  for (int r = 1; r <= kPyramidRows; ++r) {
    console.locate(screenRowOf(r), kMarkerColumn);
    console.putLine(texts::kRowMarkers[r - 1]);
  }
}

void drawPrompt(Console& console, Language language, const std::string& name) {
  console.setColor(Color::Yellow);
  console.locate(15, 26);
  console.put(texts::kChooseRow.in(language));
  console.put(asciiUpper(name));
  console.putLine(texts::kChooseRowEnd.in(language));
}

void drawTurn(Game& game) {
  Console& console = game.console;
  // clearScreen fills the cells with the current colours, so black has to be set first.
  console.setColor(Color::Black, Color::Black);
  console.clearScreen();
  drawStatusBar(console, game.language, game.match.currentName);
  drawPyramid(console, game.match);
  drawRowMarkers(console);
  drawPrompt(console, game.language, game.match.currentName);
}

// The pyramid row of a row key, or 0 for any other key.
int rowOfKey(const std::string& key) {
  // The size check keeps empty and longer key strings from being read as a digit; "3" gives '3' -
  // '0' = 3.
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
    // The row goes on as typed, with no look at whether blocks still stand in it.
    if (const int row = rowOfKey(key); row != 0) return {SceneId::TakeFromRow, row};
    if (key == std::string(1, kEsc)) return {SceneId::Menu};
    logoPass(game, LogoInstance::Turn);
  }
}

Scene switchTurn(Game& game) {
  MatchState& match = game.match;
  if (match.currentPlayer == 1) {
    // The else matters: as two separate ifs, 1 would become 2 and then 1 again.
    match.currentPlayer = 2;
  } else if (match.currentPlayer == 2) {
    match.currentPlayer = 1;
  }
  return {SceneId::ShowTurn};
}

}  // namespace ruk

/*
 * Runs the screens that follow a match: the victory message, the winners list and the reply to a
 * player who declines. Each dissolves the old screen and draws its text once; the first two then
 * poll the keyboard with a logo pass between polls, while the reply waits for a key. showVictory
 * leaves the winner's name and the highlight flag in game, where the scenes after it pick them up.
 */
#include "scenes/scenes.hpp"

#include <string>

#include "console/dissolve.hpp"
#include "game/board.hpp"
#include "scenes/logo_cycle.hpp"
#include "scenes/texts.hpp"
#include "screen/color.hpp"
#include "winners/winners_file.hpp"

namespace ruk {

namespace {

constexpr int kListColumn = 20;
constexpr int kFirstListRow = 9;
// The reply sets no colour of its own, and the dissolve leaves black on black; white can be read.
constexpr Color kReplyColor = Color::White;

void dissolveAndClear(Console& console) {
  dissolve(console);
  console.clearScreen();
}

void drawVictory(Game& game) {
  Console& console = game.console;
  const Language language = game.language;
  console.setColor(blinking(Color::LightBlue));
  console.locate(10, 20);
  console.putLine(texts::kCongratulations.in(language));
  console.setColor(Color::Yellow);
  console.locate(12, 10);
  console.put(texts::kWow.in(language));
  console.put(asciiUpper(game.winnerName));
  console.put(texts::kYouveBeaten.in(language));
  console.put(asciiUpper(game.match.currentName));
  console.putLine(texts::kInRuk.in(language));
  console.setColor(Color::LightCyan);
  console.locate(15, 10);
  console.putLine(texts::kSeeWinners.in(language));
}

void drawWinnersList(Game& game) {
  Console& console = game.console;
  console.setColor(Color::LightRed);
  console.locate(6, 10);
  console.putLine(texts::kLastWinnersIn.in(game.language));
  console.setColor(Color::LightRed);
  console.locate(6, 44);
  console.putLine(texts::kLastWinnersColon.in(game.language));
  console.setColor(Color::Yellow);
  // Entry k stands on row 9 + k, so thirteen entries end on row 21, just above the prompt on row
  // 22.
  for (int k = 0; k < static_cast<int>(game.winners.size()); ++k) {
    console.locate(kFirstListRow + k, kListColumn);
    console.putLine(game.winners[k]);
  }
  // The newest entry is first and is written again over its plain copy, blinking. The flag may
  // only be set with a non-empty list, as winners[0] is read without a check.
  if (game.highlightNewest) {
    console.setColor(blinking(Color::Yellow));
    console.locate(kFirstListRow, kListColumn);
    console.putLine(game.winners[0]);
  }
  console.setColor(Color::Grey);
  console.locate(22, 10);
  console.putLine(texts::kPressEnter.in(game.language));
}

}  // namespace

Scene showVictory(Game& game) {
  Console& console = game.console;
  const MatchState& match = game.match;
  dissolveAndClear(console);
  // The loser's name is current; with equal names the winner is player 2's, the same text.
  game.winnerName = match.currentName == match.player1Name ? match.player2Name : match.player1Name;
  game.highlightNewest = true;
  drawVictory(game);
  for (;;) {
    const std::string key = console.readKey();
    if (key == "y") {
      // Recorded before the hand-over, because the list scene loads the winners as it opens.
      recordWinner(game, game.winnerName);
      return {SceneId::WinnersList};
    }
    if (key == "n") return {SceneId::DeclineReply};
    // Reached on an empty read and on other keys alike, a capital Y or N included, so the logo
    // keeps moving until there is an answer.
    logoPass(game, LogoInstance::Victory);
  }
}

Scene showWinnersList(Game& game) {
  Console& console = game.console;
  dissolveAndClear(console);
  loadWinners(game);
  drawWinnersList(game);
  for (;;) {
    if (console.readKey() == "\r") {
      // Cleared on the way out, so that opening the list from the menu later shows no blinking
      // name.
      game.highlightNewest = false;
      return {SceneId::Menu};
    }
    logoPass(game, LogoInstance::List);
  }
}

Scene declineReply(Game& game) {
  Console& console = game.console;
  dissolveAndClear(console);
  console.setColor(kReplyColor);
  console.locate(10, 30);
  console.putLine(texts::kWhatever.in(game.language));
  // Declining skips the list, not the entry: the name is recorded here as well.
  recordWinner(game, game.winnerName);
  console.waitKey();
  dissolveAndClear(console);
  return {SceneId::Menu};
}

}  // namespace ruk

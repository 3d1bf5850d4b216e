#include "scenes/scenes.hpp"

#include <string>

#include "console/dissolve.hpp"
#include "game/board.hpp"
#include "scenes/logo_cycle.hpp"
#include "winners/winners_file.hpp"

namespace ruk {

namespace {

constexpr int kVictoryTitleColor = 25;  // light blue, blinking
constexpr int kNewestColor = 30;        // yellow, blinking
constexpr int kListColumn = 20;
constexpr int kFirstListRow = 9;
// The reply sets no colour of its own, and the dissolve leaves black on black; white can be read.
constexpr int kReplyColor = 7;

void dissolveAndClear(Console& console) {
  dissolve(console);
  console.clearScreen();
}

void drawVictory(Console& console, const MatchState& match, const std::string& winner) {
  console.setColor(kVictoryTitleColor);
  console.locate(10, 20);
  console.putLine("CONGRATULATIONS!!!");
  console.setColor(14);
  console.locate(12, 10);
  console.put("Wow, ");
  console.put(asciiUpper(winner));
  console.put("! You've beaten ");
  console.put(asciiUpper(match.currentName));
  console.putLine(" in  R U K !");
  console.setColor(11);
  console.locate(15, 10);
  console.putLine("Would you like to see last 10 winners in RUK? [Y/N]");
}

void drawWinnersList(Game& game) {
  Console& console = game.console;
  console.setColor(12);
  console.locate(6, 10);
  console.putLine("LAST 10 WINNERS IN");
  console.setColor(12);
  console.locate(6, 44);
  console.putLine(":");
  console.setColor(14);
  for (int k = 0; k < static_cast<int>(game.winners.size()); ++k) {
    console.locate(kFirstListRow + k, kListColumn);
    console.putLine(game.winners[k]);
  }
  if (game.highlightNewest) {
    console.setColor(kNewestColor);
    console.locate(kFirstListRow, kListColumn);
    console.putLine(game.winners[0]);
  }
  console.setColor(8);
  console.locate(22, 10);
  console.putLine("Paina Enteri\x84. L\x94yd\x84t sen avainp\x94yd\x84lt\x84si.. :)");
}

}  // namespace

Scene showVictory(Game& game) {
  Console& console = game.console;
  const MatchState& match = game.match;
  dissolveAndClear(console);
  // The loser's name is current; with equal names the winner is player 2's, the same text.
  game.winnerName = match.currentName == match.player1Name ? match.player2Name : match.player1Name;
  game.highlightNewest = true;
  drawVictory(console, match, game.winnerName);
  for (;;) {
    const std::string key = console.readKey();
    if (key == "y") {
      recordWinner(game, game.winnerName);
      return {SceneId::WinnersList};
    }
    if (key == "n") return {SceneId::DeclineReply};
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
  console.putLine("Whatever ya say..");
  recordWinner(game, game.winnerName);
  console.waitKey();
  dissolveAndClear(console);
  return {SceneId::Menu};
}

}  // namespace ruk

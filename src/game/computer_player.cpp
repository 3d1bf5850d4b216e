/*
 * Plays player 2 by queueing timed key presses on the console. The take is planned when the turn
 * screen comes up and kept in the game, so that the take dialog for the same row can be answered
 * from it.
 */
#include "game/computer_player.hpp"

#include <string>
#include <vector>

#include "game/board.hpp"
#include "game/computer.hpp"

namespace ruk {

namespace {

constexpr int kComputersSeat = 2;
const std::string kEsc(1, '\x1b');

bool computersTurn(const Game& game) {
  return game.opponent != Opponent::Person && game.match.currentPlayer == kComputersSeat;
}

}  // namespace

void computerAtTheKeyboard(Game& game, Scene scene) {
  Console& console = game.console;
  if (scene.id == SceneId::ShowTurn && computersTurn(game) && !isMatchOver(game.match)) {
    console.stopPresses();
    game.computerPlan = computerTake(game.opponent, rowCounts(game.match), console.random());
    if (game.computerPlan) console.press({{console.now() + kComputerThinks, rowKey(game.computerPlan->row)}}, {kEsc});
    return;
  }
  // The row must match the plan, or the count would answer a dialog for another row.
  if (scene.id == SceneId::TakeFromRow && computersTurn(game) && game.computerPlan &&
      game.computerPlan->row == scene.row) {
    const int standing = standingPattern(game.match, scene.row);
    console.press({{console.now() + kComputerAnswers, answerKey(standing, game.computerPlan->count)}});
    game.computerPlan.reset();
    return;
  }
  // Dropping the plan with the presses keeps an old take from answering a later dialog.
  game.computerPlan.reset();
  console.stopPresses();
}

void computerTypesName(Game& game, std::string_view name) {
  if (game.opponent == Opponent::Person) return;
  std::vector<Console::Press> presses;
  Duration at = game.console.now() + kComputerStartsTyping;
  for (const char c : name) {
    presses.push_back({at, std::string(1, c)});
    at += kComputerTypes;
  }
  // The loop has already stepped past the last letter, so Enter follows it by two steps: letters
  // at 800 and 1000 ms, Enter at 1400.
  presses.push_back({at + kComputerTypes, "\r"});
  game.console.press(std::move(presses));
}

}  // namespace ruk

/*
 * Asks how many blocks to take from a row and takes them. The standing blocks are highlighted,
 * keys are read until answerCount accepts one, and the turn passes on. A bad row, an empty row or
 * an n leads back to ShowTurn with the board unchanged.
 */
#include <string>

#include "game/board.hpp"
#include "scenes/scenes.hpp"
#include "scenes/texts.hpp"
#include "screen/color.hpp"

namespace ruk {

namespace {

constexpr int kQuestionRow = 16;
constexpr int kQuestionColumn = 20;

// The first block is always written, so standing must be at least 1; takeFromRow has turned 0 away
// by then.
std::string highlightText(int standing) {
  std::string text(texts::kBlock);
  for (int i = 1; i < standing; ++i) text += texts::kNextBlock;
  return text;
}

const Text& question(int row, int standing) {
  if (standing == 1) return row == 1 ? texts::kTakeLastOfTop : texts::kTakeLast;
  // The table starts at two blocks: 2 standing reads index 0, 5 standing index 3.
  return texts::kHowMany[standing - 2];
}

// How many blocks the answer takes: 1..standing, 0 for "n" to a confirmation, -1 for a key that
// is no answer.
int answerCount(const std::string& key, int standing) {
  if (standing == 1) {
    if (key == "y") return 1;
    if (key == "n") return 0;
    return -1;
  }
  // With 3 standing only the keys 1 to 3 pass. One digit is compared, so standing must stay below
  // 10.
  if (key.size() == 1 && key[0] >= '1' && key[0] <= '0' + standing) return key[0] - '0';
  return -1;
}

void takeRightmost(MatchState& match, int row, int standing, int count) {
  // Taking 2 of 5 marks blocks 4 and 5; what stands remains an unbroken run from block 1, where
  // the highlight starts.
  for (int i = standing - count + 1; i <= standing; ++i) match.blocks[cellIndex(row, i)] = kTaken;
}

}  // namespace

Scene takeFromRow(Game& game, int row) {
  if (row < 1 || row > kPyramidRows) return {SceneId::ShowTurn};
  const int standing = standingPattern(game.match, row);
  if (standing == 0) return {SceneId::ShowTurn};
  Console& console = game.console;
  console.setColor(blinking(Color::LightMagenta));
  console.locate(screenRowOf(row), screenColumnOf(row, 1));
  console.putLine(highlightText(standing));
  console.setColor(Color::LightRed);
  console.locate(kQuestionRow, kQuestionColumn);
  console.putLine(question(row, standing).in(game.language));
  int count = -1;
  while (count < 0) count = answerCount(console.waitKey(), standing);
  if (count == 0) return {SceneId::ShowTurn};
  takeRightmost(game.match, row, standing, count);
  return {SceneId::SwitchTurn};
}

}  // namespace ruk

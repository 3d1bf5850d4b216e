// The computer's rule over every position of the pyramid, against a search of the whole game
// tree written here apart from the rule it checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include "game/computer.hpp"

namespace ruk {

void PrintTo(const Take& take, std::ostream* os) { *os << "row " << take.row << " count " << take.count; }

namespace {

// Every position the pyramid can reach: row r holds 0..r blocks, 2·3·4·5·6 = 720 in all.
std::vector<RowCounts> everyPosition() {
  std::vector<RowCounts> all;
  RowCounts p{};
  for (p[0] = 0; p[0] <= 1; ++p[0])
    for (p[1] = 0; p[1] <= 2; ++p[1])
      for (p[2] = 0; p[2] <= 3; ++p[2])
        for (p[3] = 0; p[3] <= 4; ++p[3])
          for (p[4] = 0; p[4] <= 5; ++p[4]) all.push_back(p);
  return all;
}

// The player to move wins against any reply: the game tree searched to its end, where whoever
// took the last block has lost (so the player to move at the empty pyramid has won).
bool moverWins(const RowCounts& p, std::map<RowCounts, bool>& memo) {
  if (auto known = memo.find(p); known != memo.end()) return known->second;
  bool wins = std::all_of(p.begin(), p.end(), [](int n) { return n == 0; });
  for (int r = 0; r < kPyramidRows && !wins; ++r) {
    for (int take = 1; take <= p[r] && !wins; ++take) {
      RowCounts q = p;
      q[r] -= take;
      wins = !moverWins(q, memo);
    }
  }
  return memo[p] = wins;
}

bool hasBlock(const RowCounts& p) { return std::any_of(p.begin(), p.end(), [](int n) { return n > 0; }); }

// The takes the computer makes from `p` over many draws of the generator.
std::set<std::pair<int, int>> takesSeen(Opponent opponent, const RowCounts& p, int draws = 200) {
  Random random;
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < draws; ++i) {
    const std::optional<Take> take = computerTake(opponent, p, random);
    if (!take) return {};
    seen.insert({take->row, take->count});
  }
  return seen;
}

TEST(ComputerRule, TheMisereRuleAgreesWithTheWholeGameTreeInEveryPosition) {
  std::map<RowCounts, bool> memo;
  int losing = 0;
  for (const RowCounts& p : everyPosition()) {
    EXPECT_EQ(moverLoses(p), !moverWins(p, memo)) << p[0] << p[1] << p[2] << p[3] << p[4];
    losing += moverLoses(p) ? 1 : 0;
  }
  EXPECT_GT(losing, 0);
}

TEST(ComputerRule, InAWinningPositionEveryTakeItMakesLeavesTheOtherPlayerLost) {
  std::map<RowCounts, bool> memo;
  for (const RowCounts& p : everyPosition()) {
    if (!hasBlock(p) || !moverWins(p, memo)) continue;
    const auto seen = takesSeen(Opponent::Computer, p);
    ASSERT_FALSE(seen.empty());
    for (const auto& [row, count] : seen) {
      ASSERT_TRUE(count >= 1 && count <= p[row - 1]) << "an illegal take";
      EXPECT_FALSE(moverWins(afterTake(p, {row, count}), memo))
          << p[0] << p[1] << p[2] << p[3] << p[4] << ": row " << row << " count " << count << " lets the player win";
    }
  }
}

TEST(ComputerRule, InALosingPositionItTakesOneBlockFromAnyRowThatHasOne) {
  std::map<RowCounts, bool> memo;
  for (const RowCounts& p : everyPosition()) {
    if (!hasBlock(p) || moverWins(p, memo)) continue;
    std::set<std::pair<int, int>> singles;
    for (int r = 1; r <= kPyramidRows; ++r) {
      if (p[r - 1] > 0) singles.insert({r, 1});
    }
    EXPECT_EQ(takesSeen(Opponent::Computer, p), singles) << p[0] << p[1] << p[2] << p[3] << p[4];
  }
}

TEST(ComputerRule, TheEasyComputerTakesAnyLegalMoveAndOnlyThose) {
  for (const RowCounts& p : everyPosition()) {
    if (!hasBlock(p)) continue;
    std::set<std::pair<int, int>> legal;
    for (int r = 1; r <= kPyramidRows; ++r) {
      for (int count = 1; count <= p[r - 1]; ++count) legal.insert({r, count});
    }
    EXPECT_EQ(takesSeen(Opponent::EasyComputer, p, 400), legal) << p[0] << p[1] << p[2] << p[3] << p[4];
  }
}

TEST(ComputerRule, NamedPositions) {
  // Worked by hand: the nim-sum of 1, 2, 3, 4, 5 is 1, so the first player has three winning
  // takes; rows all of one block lose for the player to move when their number is odd.
  const struct {
    RowCounts rows;
    std::vector<Take> wins;
  } cases[] = {
      {{1, 2, 3, 4, 5}, {{1, 1}, {3, 1}, {5, 1}}},
      {{0, 2, 3, 4, 5}, {}},                      // nim-sum 0
      {{0, 0, 0, 0, 1}, {}},                      // the last block: it must take it
      {{0, 0, 0, 0, 5}, {{5, 4}}},                // leave one
      {{1, 1, 1, 0, 0}, {}},                      // three ones
      {{1, 1, 0, 0, 0}, {{1, 1}, {2, 1}}},        // leave one
      {{0, 2, 0, 0, 0}, {{2, 1}}},                // leave one
      {{1, 0, 0, 0, 3}, {{5, 3}}},                // the endgame rule: leave one single block
      {{1, 1, 0, 0, 4}, {{5, 3}}},                // leave three singles
      {{0, 0, 0, 2, 2}, {}},                      // nim-sum 0 with rows of two
      {{0, 0, 3, 2, 1}, {}},                      // 3 ^ 2 ^ 1 = 0
      {{0, 0, 3, 2, 0}, {{3, 1}}},                // to 2 and 2
      {{0, 0, 0, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(winningTakes(c.rows), c.wins) << c.rows[0] << c.rows[1] << c.rows[2] << c.rows[3] << c.rows[4];
  }
  Random random;
  EXPECT_EQ(computerTake(Opponent::Computer, {0, 0, 0, 0, 0}, random), std::nullopt) << "no take to make";
  EXPECT_EQ(computerTake(Opponent::EasyComputer, {0, 0, 0, 0, 0}, random), std::nullopt);
}

TEST(ComputerRule, ThePositionIsReadFromTheBlocksAndEachTakeIsPressedAsAPersonWould) {
  MatchState match;
  resetBoard(match);
  EXPECT_EQ(rowCounts(match), (RowCounts{1, 2, 3, 4, 5}));
  match.blocks[cellIndex(5, 5)] = kTaken;
  match.blocks[cellIndex(5, 4)] = kTaken;
  match.blocks[cellIndex(1, 1)] = kTaken;
  EXPECT_EQ(rowCounts(match), (RowCounts{0, 2, 3, 4, 3}));

  EXPECT_EQ(rowKey(1), "1");
  EXPECT_EQ(rowKey(5), "5");
  // A single block asks "[Y/N]"; more ask for the count.
  EXPECT_EQ(answerKey(1, 1), "y");
  EXPECT_EQ(answerKey(2, 1), "1");
  EXPECT_EQ(answerKey(2, 2), "2");
  EXPECT_EQ(answerKey(5, 3), "3");
}

}  // namespace
}  // namespace ruk

/*
 * Chooses a take by looking one move ahead. A match is reduced to five row counts, the legal takes
 * are listed from them, and each is tried on a copy to see whether it leaves the other player
 * losing. The strong opponent picks among those takes, the easy one among all legal takes.
 */
#include "game/computer.hpp"

#include <algorithm>
#include <cmath>

namespace ruk {

namespace {

// One of `n` things, evenly, from the game's own generator.
std::size_t pick(Random& random, std::size_t n) {
  // n must be at least 1: with 0, n - 1 wraps round and the clamp bounds nothing.
  const auto k = static_cast<std::size_t>(std::floor(double(random.rnd()) * double(n)));
  return std::min(k, n - 1);
}

template <typename T>
const T& pickFrom(const std::vector<T>& items, Random& random) {
  return items[pick(random, items.size())];
}

}  // namespace

RowCounts rowCounts(const MatchState& match) {
  RowCounts rows{};
  // A row with a gap counts as 0 here, just like an empty one.
  for (int r = 1; r <= kPyramidRows; ++r) rows[r - 1] = standingPattern(match, r);
  return rows;
}

RowCounts afterTake(RowCounts rows, Take take) {
  rows[take.row - 1] -= take.count;
  return rows;
}

std::vector<Take> legalTakes(const RowCounts& rows) {
  std::vector<Take> takes;
  for (int r = 1; r <= kPyramidRows; ++r) {
    for (int count = 1; count <= rows[r - 1]; ++count) takes.push_back({r, count});
  }
  return takes;
}

bool moverLoses(const RowCounts& rows) {
  int nimSum = 0;
  int standing = 0;
  bool tall = false;  // a row of two or more
  for (const int n : rows) {
    nimSum ^= n;
    standing += n;
    tall = tall || n > 1;
  }
  if (standing == 0) return false;
  // Rows 1, 2, 3 give 1 ^ 2 ^ 3 = 0, so the mover loses; three single blocks also lose, as 3 % 2
  // is 1.
  return tall ? nimSum == 0 : standing % 2 == 1;
}

std::vector<Take> winningTakes(const RowCounts& rows) {
  std::vector<Take> wins;
  for (const Take take : legalTakes(rows)) {
    if (moverLoses(afterTake(rows, take))) wins.push_back(take);
  }
  return wins;
}

std::optional<Take> computerTake(Opponent opponent, const RowCounts& rows, Random& random) {
  // Past this check some row is above 0, so neither singles nor the legal takes can be empty when
  // picked from.
  if (legalTakes(rows).empty()) return std::nullopt;
  if (opponent == Opponent::Computer) {
    const std::vector<Take> wins = winningTakes(rows);
    if (!wins.empty()) return pickFrom(wins, random);
    // Lost against best play: one block at a time gives the player the most turns to go wrong.
    std::vector<Take> singles;
    for (int r = 1; r <= kPyramidRows; ++r) {
      if (rows[r - 1] > 0) singles.push_back({r, 1});
    }
    return pickFrom(singles, random);
  }
  return pickFrom(legalTakes(rows), random);
}

std::string rowKey(int row) { return std::string(1, static_cast<char>('0' + row)); }

std::string answerKey(int standing, int count) {
  return standing == 1 ? std::string("y") : std::string(1, static_cast<char>('0' + count));
}

}  // namespace ruk

/*
 * Reads and resets the pyramid's cells, and raises names to capitals.
 */
#include "game/board.hpp"

#include <algorithm>

namespace ruk {

std::string asciiUpper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool isMatchOver(const MatchState& match) {
  return std::all_of(match.blocks.begin(), match.blocks.end(), [](int cell) { return cell == kTaken; });
}

void resetBoard(MatchState& match) {
  match.currentPlayer = 1;
  match.blocks.fill(kStanding);
}

// Tries the longest run first: in row 3, cells 33, 33, 0 fail j = 3 and match j = 2, while 33, 0,
// 33 match no j and give 0.
int standingPattern(const MatchState& match, int r) {
  for (int j = r; j >= 1; --j) {
    bool holds = true;
    for (int i = 1; i <= r && holds; ++i) {
      const bool standing = match.blocks[cellIndex(r, i)] == kStanding;
      holds = (i <= j) == standing;
    }
    if (holds) return j;
  }
  return 0;
}

}  // namespace ruk

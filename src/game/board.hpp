#pragma once
// The pyramid of fifteen cells and the display form of a name.

#include <string>
#include <string_view>

#include "game/game.hpp"

namespace ruk {

inline constexpr int kPyramidRows = 5;
inline constexpr int kStanding = 33;  // a cell whose block still stands
inline constexpr int kTaken = 0;

// Index into MatchState::blocks of the i-th cell (1-based, from the left) of pyramid row r.
constexpr int cellIndex(int r, int i) { return r * (r - 1) / 2 + i - 1; }
constexpr int screenRowOf(int r) { return 4 + 2 * r; }
constexpr int screenColumnOf(int r, int i) { return 36 - 2 * r + 4 * i; }

// The display form of a name: a–z raised to A–Z, every other byte as it is.
std::string asciiUpper(std::string_view name);

bool isMatchOver(const MatchState& match);
void resetBoard(MatchState& match);
// The number j of standing blocks when they are exactly the row's leftmost j cells; 0 when the
// row is empty or holds a gap (no take is offered then).
int standingPattern(const MatchState& match, int r);

}  // namespace ruk

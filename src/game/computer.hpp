#pragma once
// The computer opponent's play: which take it makes from a position, and the keys a person
// would press for it.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "console/random.hpp"
#include "game/board.hpp"

namespace ruk {

// The standing blocks of pyramid rows 1–5.
using RowCounts = std::array<int, kPyramidRows>;

RowCounts rowCounts(const MatchState& match);
RowCounts afterTake(RowCounts rows, Take take);
// Every take the rules allow.
std::vector<Take> legalTakes(const RowCounts& rows);

// Misère: the player to move loses against best play. With a row of two or more blocks left
// that holds when the rows' nim-sum is 0; with every row at most one block, when an odd
// number of blocks stands. The empty pyramid is a win: the other player took the last block.
bool moverLoses(const RowCounts& rows);
// The takes that leave the other player a position that loses.
std::vector<Take> winningTakes(const RowCounts& rows);

// The take the opponent makes: one of the winning takes when there is one (Computer), else
// one block from a row chosen at random; any legal take, at random (EasyComputer). Nothing
// when no row offers a take.
std::optional<Take> computerTake(Opponent opponent, const RowCounts& rows, Random& random);

// What a person presses on the turn screen for the row, and then in its take dialog for the
// count: the number, or "y" where a single block asks for a confirmation.
std::string rowKey(int row);
std::string answerKey(int standing, int count);

}  // namespace ruk

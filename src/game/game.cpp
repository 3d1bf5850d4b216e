/*
 * Binds the winners file operations to a game's store, path and key watch. Loading and recording
 * both replace the game's winners with the returned list.
 */
#include "game/game.hpp"

#include "winners/winners_record.hpp"

namespace ruk {

namespace {

WinnersFile winnersFileOf(Game& game) { return {game.winnersStore, game.winnersPath, game.keyWatch}; }

}  // namespace

void loadWinners(Game& game) { game.winners = loadWinners(winnersFileOf(game)); }

void saveWinners(Game& game) { saveWinners(winnersFileOf(game), game.winners); }

void recordWinner(Game& game, std::string_view name) { game.winners = recordWinner(winnersFileOf(game), name); }

}  // namespace ruk

// Loading, saving and recording winners over this platform's store: the steps every platform shares.

#include <algorithm>
#include <chrono>

#include "console/failure.hpp"
#include "records/winners_file.hpp"
#include "records/winners_store.hpp"

namespace ruk {

namespace {

// A game holds the lock for a few milliseconds; one that holds it this long has hung.
constexpr Duration kLockPatience = std::chrono::seconds(10);
constexpr Duration kLockRetry = std::chrono::milliseconds(20);

// The wait watches the keyboard, so Ctrl+C ends it at once; a holder that never lets go ends it
// after a while as a sharing violation.
std::unique_ptr<WinnersStore::Lock> waitForLock(const std::string& path, Console& console) {
  const Duration giveUp = console.now() + kLockPatience;
  for (;;) {
    if (std::unique_ptr<WinnersStore::Lock> lock = winnersStore().tryLock(path)) return lock;
    if (console.now() >= giveUp) throw Failure(winners_report::kPermissionDenied, winners_location::kLock);
    console.idleUntil(std::min(console.now() + kLockRetry, giveUp));
  }
}

}  // namespace

void loadWinners(Game& game) { game.winners = readWinners(*winnersStore().open(game.winnersPath, game.console)); }

void saveWinners(Game& game) {
  const auto lock = waitForLock(game.winnersPath, game.console);
  winnersStore().replace(game.winnersPath, formatWinners(game.winners));
}

void recordWinner(Game& game, std::string_view name) {
  const auto lock = waitForLock(game.winnersPath, game.console);
  loadWinners(game);
  std::shift_right(game.winners.begin(), game.winners.end(), 1);
  game.winners[0] = name;
  winnersStore().replace(game.winnersPath, formatWinners(game.winners));
}

}  // namespace ruk

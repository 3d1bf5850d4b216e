#include "winners/winners_record.hpp"

#include <algorithm>
#include <chrono>

#include "base/failure.hpp"

namespace ruk {

namespace {

// A game holds the lock for a few milliseconds; one that holds it this long has hung.
constexpr Duration kLockPatience = std::chrono::seconds(10);
constexpr Duration kLockRetry = std::chrono::milliseconds(20);

// The wait takes keys, so Ctrl+C ends it at once; a holder that never lets go ends it after a
// while as a sharing violation.
std::unique_ptr<WinnersStore::Lock> waitForLock(const WinnersFile& file) {
  const Duration giveUp = file.watch.now() + kLockPatience;
  for (;;) {
    if (std::unique_ptr<WinnersStore::Lock> lock = file.store.tryLock(file.path)) return lock;
    if (file.watch.now() >= giveUp) throw Failure(winners_report::kPermissionDenied, winners_location::kLock);
    file.watch.idleUntil(std::min(file.watch.now() + kLockRetry, giveUp));
  }
}

}  // namespace

Winners loadWinners(const WinnersFile& file) { return readWinners(*file.store.open(file.path, file.watch)); }

void saveWinners(const WinnersFile& file, const Winners& winners) {
  const auto lock = waitForLock(file);
  file.store.replace(file.path, formatWinners(winners));
}

Winners recordWinner(const WinnersFile& file, std::string_view name) {
  const auto lock = waitForLock(file);
  Winners winners = loadWinners(file);
  std::shift_right(winners.begin(), winners.end(), 1);
  winners[0] = name;
  file.store.replace(file.path, formatWinners(winners));
  return winners;
}

}  // namespace ruk

#pragma once
// The contract between the shared code and a system: what each platform folder (posix/,
// windows/, web/) defines. Only the platforms' mains and the tests call it; they hand down what
// the shared code needs (the clock to the console, the store to the game).

#include <chrono>

#include "base/clock.hpp"
#include "base/environment.hpp"
#include "winners/winners_place.hpp"
#include "winners/winners_store.hpp"

namespace ruk {

// Steady time for rests; the local time of day for the timer, as the system keeps it.
class SystemClock final : public Clock {
 public:
  Duration now() override;
  double secondsSinceMidnight() override;
};

// Where this platform keeps the winners file, and how it reads, locks and replaces it.
WinnersStore& winnersStore();

// For a game started from a command line (POSIX, Windows); the page has neither.
// This process's environment variables.
Environment processEnvironment();
// What decides where this game keeps its winners (chooseWinnersPlace): the start folder, the
// program's folder, the environment. Looks only; makes nothing.
WinnersFacts winnersFacts();
// Makes the data folder ready when `place` uses it. Throws DataFolderError.
void prepareWinnersPlace(const WinnersPlace& place);

}  // namespace ruk

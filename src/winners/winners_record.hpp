#pragma once
// Loading, saving and recording winners over a store: the steps every platform shares.

#include <string>
#include <string_view>

#include "winners/winners_file.hpp"
#include "winners/winners_store.hpp"

namespace ruk {

// The winners file as a game uses it: the store that keeps it, its path there, and what its long
// waits call to go on taking keys.
struct WinnersFile {
  WinnersStore& store;
  const std::string& path;
  KeyWatch& watch;
};

// The file's ten winners, read only as far as the ten items go. Throws Failure on every error.
Winners loadWinners(const WinnersFile& file);

// Writes `winners` under the folder's lock, through a temporary file beside the old one that is
// renamed over it, so a failed save leaves the old file whole. Where the folder may not be
// written in but the file may, the file is rewritten in place (not atomic; a failure puts the
// old bytes back). A symbolic link is followed only as the kernel's protected-symlinks rule
// would. Temporary files left by games that no longer run are removed. Throws Failure on every
// error.
void saveWinners(const WinnersFile& file, const Winners& winners);

// Under the lock of the winners file's folder, shared by every game that writes it: load, shift
// down, `name` on top, save; returns the winners saved. Waiting for the lock, keys and signals
// go on being taken (Ctrl+C acts at once); a holder that does not let go within about ten
// seconds ends the wait as "Permission denied".
Winners recordWinner(const WinnersFile& file, std::string_view name);

}  // namespace ruk
